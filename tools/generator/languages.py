"""The language table: every text of the content with letters in it, in English (the scenes'
own texts, the key column) and in Turkish, German, Spanish, French and Russian.

A row is a key and its five translations. The rows are kept in the table file language_rows.txt
beside this module, the quiz questions' rows come from quiz_questions.py; the font_size row
scales each language's texts, in percent. The languages' own names stay the same in every language, so that each button reads
in its own language. `citybus lang check` checks the table against the scenes."""

import os

from . import quiz_questions

LANGUAGES = ["English", "Türkçe", "Deutsch", "Español", "Français", "Русский"]

# Percent of the base size, for each language after English.
FONT_SIZE = [95, 90, 95, 95, 90]

ROWS_FILE = os.path.join(os.path.dirname(__file__), "language_rows.txt")


def read_rows(path=ROWS_FILE):
    """The table file's rows: one a line, its columns separated by "@"; blank lines and lines
    starting with "#" are skipped. A row with another number of columns stops the generator,
    naming the file and line."""
    rows = []
    with open(path, encoding="utf-8", newline="") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            row = line.split("@")
            if len(row) != len(LANGUAGES):
                raise SystemExit("%s:%d: %d columns, not %d" % (path, number, len(row), len(LANGUAGES)))
            rows.append(row)
    return rows


def language_table():
    """The table's text: the font_size row, the languages' names, then every row, one a line."""
    rows = [["font_size"] + [str(p) for p in FONT_SIZE]]
    rows += [[name] * len(LANGUAGES) for name in LANGUAGES]
    rows += read_rows()
    rows += [list(r) for r in quiz_questions.rows()]
    for r in rows:
        assert len(r) == len(LANGUAGES), r
        assert all("@" not in v and "\n" not in v and "\r" not in v for v in r), r
    keys = [r[0] for r in rows]
    assert len(keys) == len(set(keys)), "a key is given twice"
    return "".join("@".join(r) + "\n" for r in rows)
