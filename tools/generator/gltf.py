"""Meshes as glTF 2.0 files: a small builder of coloured boxes, cylinders and quads, and the
writer. The builder works in the game's axes (Y up, +Z forward, +X right); glTF's +X points
left of its forward, so the writer mirrors X (and turns the triangles with it)."""

import base64
import json
import math
import os
import struct

from .writer import CONTENT


class Mesh:
    def __init__(self):
        self.positions = []
        self.normals = []
        self.uvs = []
        self.colors = []
        self.indices = []

    def vertex(self, p, n, uv, color):
        self.positions.append(p)
        self.normals.append(n)
        self.uvs.append(uv)
        self.colors.append(color)
        return len(self.positions) - 1

    def triangle(self, i0, i1, i2, normal):
        """A triangle of existing vertices, turned to face along `normal`: in the game's
        left-handed axes a front face's corners run so that (b - a) x (c - a) points inward,
        which is counter-clockwise once the writer mirrors X."""
        a, b, c = self.positions[i0], self.positions[i1], self.positions[i2]
        e1 = [b[k] - a[k] for k in range(3)]
        e2 = [c[k] - a[k] for k in range(3)]
        n = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
             e1[0] * e2[1] - e1[1] * e2[0])
        if sum(n[k] * normal[k] for k in range(3)) > 0:
            i1, i2 = i2, i1
        self.indices += [i0, i1, i2]

    def quad(self, a, b, c, d, normal, color, uv_scale=(1, 1)):
        """Four corners in order around the quad, and its normal."""
        su, sv = uv_scale
        i = [self.vertex(p, normal, uv, color)
             for p, uv in ((a, (0, sv)), (b, (su, sv)), (c, (su, 0)), (d, (0, 0)))]
        self.triangle(i[0], i[1], i[2], normal)
        self.triangle(i[0], i[2], i[3], normal)

    def box(self, center, size, color, top=None):
        """An axis-aligned box; `top` colours its upper face differently."""
        cx, cy, cz = center
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz
        # Each face with its outward normal, which turns its triangles outward.
        self.quad((x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1), (0, 1, 0), top or color)
        self.quad((x0, y0, z1), (x1, y0, z1), (x1, y0, z0), (x0, y0, z0), (0, -1, 0), color)
        self.quad((x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0), (0, 0, -1), color)
        self.quad((x1, y0, z1), (x0, y0, z1), (x0, y1, z1), (x1, y1, z1), (0, 0, 1), color)
        self.quad((x0, y0, z1), (x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (-1, 0, 0), color)
        self.quad((x1, y0, z0), (x1, y0, z1), (x1, y1, z1), (x1, y1, z0), (1, 0, 0), color)

    def cylinder_x(self, center, radius, width, color, cap=None, sides=16):
        """A cylinder lying along X (a wheel), with its caps in `cap`."""
        cx, cy, cz = center
        h = width / 2
        for k in range(sides):
            a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
            p0 = (cy + radius * math.cos(a0), cz + radius * math.sin(a0))
            p1 = (cy + radius * math.cos(a1), cz + radius * math.sin(a1))
            mid = (a0 + a1) / 2
            n = (0, math.cos(mid), math.sin(mid))
            self.quad((cx - h, p0[0], p0[1]), (cx + h, p0[0], p0[1]), (cx + h, p1[0], p1[1]),
                      (cx - h, p1[0], p1[1]), n, color)
            for side in (-1, 1):
                c = self.vertex((cx + side * h, cy, cz), (side, 0, 0), (0.5, 0.5), cap or color)
                i0 = self.vertex((cx + side * h, p0[0], p0[1]), (side, 0, 0), (0, 0), cap or color)
                i1 = self.vertex((cx + side * h, p1[0], p1[1]), (side, 0, 0), (1, 0), cap or color)
                self.triangle(c, i0, i1, (side, 0, 0))

    def cylinder_y(self, center, radius, height, color, sides=16):
        """A standing cylinder (a pole, a marker), closed at the top."""
        cx, cy, cz = center
        for k in range(sides):
            a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
            x0, z0 = cx + radius * math.sin(a0), cz + radius * math.cos(a0)
            x1, z1 = cx + radius * math.sin(a1), cz + radius * math.cos(a1)
            mid = (a0 + a1) / 2
            self.quad((x0, cy, z0), (x1, cy, z1), (x1, cy + height, z1), (x0, cy + height, z0),
                      (math.sin(mid), 0, math.cos(mid)), color)
            c = self.vertex((cx, cy + height, cz), (0, 1, 0), (0.5, 0.5), color)
            i0 = self.vertex((x0, cy + height, z0), (0, 1, 0), (0, 0), color)
            i1 = self.vertex((x1, cy + height, z1), (0, 1, 0), (1, 0), color)
            self.triangle(c, i0, i1, (0, 1, 0))

    def flat(self, points, y, color):
        """A flat, upward-facing polygon (convex) at height y."""
        first = self.vertex((points[0][0], y, points[0][1]), (0, 1, 0), (0, 0), color)
        prev = None
        for x, z in points[1:]:
            i = self.vertex((x, y, z), (0, 1, 0), (0, 0), color)
            if prev is not None:
                self.triangle(first, prev, i, (0, 1, 0))
            prev = i


def _floats(rows):
    return b"".join(struct.pack("<%df" % len(r), *[float(v) for v in r]) for r in rows)


def _rounded(rows):
    return [[round(v, 5) + 0.0 for v in r] for r in rows]


def write_gltf(name, mesh):
    """Writes content/meshes/NAME.gltf with its buffer inside, as a data address."""
    positions = _rounded([(-x, y, z) for x, y, z in mesh.positions])
    normals = _rounded([(-x, y, z) for x, y, z in mesh.normals])
    uvs = _rounded(mesh.uvs)
    colors = _rounded(mesh.colors)
    indices = []
    for i in range(0, len(mesh.indices), 3):
        a, b, c = mesh.indices[i:i + 3]
        indices += [a, c, b]
    chunks = [_floats(positions), _floats(normals), _floats(uvs), _floats(colors),
              struct.pack("<%dI" % len(indices), *indices)]
    views, offset = [], 0
    for k, chunk in enumerate(chunks):
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(chunk)}
        view["target"] = 34963 if k == 4 else 34962
        views.append(view)
        offset += len(chunk)
    data = b"".join(chunks)
    lo = [min(p[i] for p in positions) for i in range(3)]
    hi = [max(p[i] for p in positions) for i in range(3)]
    n = len(positions)
    doc = {
        "asset": {"version": "2.0", "generator": "citybus content generator"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0, "name": name}],
        "meshes": [{"name": name, "primitives": [{
            "attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2, "COLOR_0": 3},
            "indices": 4, "mode": 4}]}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3",
             "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5126, "count": n, "type": "VEC2"},
            {"bufferView": 3, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 4, "componentType": 5125, "count": len(indices), "type": "SCALAR"},
        ],
        "bufferViews": views,
        "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," +
                     base64.b64encode(data).decode("ascii")}],
    }
    path = os.path.join(CONTENT, "meshes", name + ".gltf")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, sort_keys=True)
        f.write("\n")
