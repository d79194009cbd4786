#pragma once
// Runs the citybus program as its own process, with files for its standard streams.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  // The process's peak resident memory.
  long maxResidentKb = 0;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the program `binary` with ARGS... and `input` on its standard input, with the
// environment's NAME=VALUE entries of `env` added; `scratch` is a folder for the streams' files.
inline Outcome runCitybusAt(const std::string& binary, const std::string& scratch,
                            std::vector<std::string> args, const std::string& input = "",
                            std::vector<std::string> env = {}) {
  const std::string in = scratch + "/stdin", out = scratch + "/stdout", err = scratch + "/stderr";
  std::ofstream(in) << input;
  args.insert(args.begin(), binary);
  pid_t child = fork();
  if (child == 0) {
    for (auto& entry : env) putenv(entry.data());
    dup2(open(in.c_str(), O_RDONLY), 0);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err), usage.ru_maxrss};
}

// Runs `citybus ARGS...` as built.
inline Outcome runCitybus(const std::string& scratch, std::vector<std::string> args,
                          const std::string& input = "", std::vector<std::string> env = {}) {
  return runCitybusAt(CITYBUS_BINARY, scratch, std::move(args), input, std::move(env));
}
