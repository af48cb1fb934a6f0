#!/usr/bin/env python3
"""Turns the G.729 data files into the engine's source tables.

Run by hand when a data file changes (not a build step):
    python3 scripts/g729-tables.py [DATA_DIR]
DATA_DIR defaults to the first shared/reference/g729 found above the
repository. Each
output file is rewritten whole; the values keep the decimals of the data.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def default_data():
    here = ROOT
    while os.path.dirname(here) != here:
        here = os.path.dirname(here)
        candidate = os.path.join(here, "shared", "reference", "g729")
        if os.path.isdir(candidate):
            return candidate
    raise SystemExit("no shared/reference/g729 above %s: name the data directory" % ROOT)


DATA = sys.argv[1] if len(sys.argv) > 1 else default_data()
OUT = os.path.join(ROOT, "src", "codec-engine", "g729")

# output file -> (header, [(C name, data file, C type, columns per row, padded columns)])
GROUPS = {
    "lsp_codebook/lsp_tables.cpp": ("codec-engine/g729/lsp_codebook/lsp_tables.h", [
        ("LspSecondStageCodebook", "LspSecondStageCodebook.txt", "float", 10, 10),
        ("LspMaPredictor", "LspMaPredictor.txt", "float", 10, 10),
        ("LspMaPredictorSum", "LspMaPredictorSum.txt", "float", 10, 10),
        ("LspMaPredictorSumInverse", "LspMaPredictorSumInverse.txt", "float", 10, 10),
        ("SidMaPredictor", "SidMaPredictor.txt", "float", 10, 10),
        ("SidMaPredictorSum", "SidMaPredictorSum.txt", "float", 10, 10),
        ("SidMaPredictorSumInverse", "SidMaPredictorSumInverse.txt", "float", 10, 10),
        ("SidFirstStageSubset", "SidFirstStageSubset.txt", "int32_t", 32, 32),
        ("SidSecondStageSubset", "SidSecondStageSubset.txt", "int32_t", 16, 16),
        ("SidStageOneScale", "SidStageOneScale.txt", "float", 2, 2),
    ]),
}

# Points that C++ code turns into tables at compile time:
# header -> [(C++ name, data file, count)]
POINT_HEADERS = {
    "lsp_conversion/lsp_grid_points.h": [("G729LspGrid50Points", "lsp_search_grid_50.txt", 51)],
    "adaptive_codebook/interpolation_points.h": [("G729InterpolationFilter3Points", "G729InterpolationFilter3.txt", 31)],
    "lsp_codebook/lsp_first_stage_points.h": [("LspFirstStagePoints", "LspFirstStageCodebook.txt", 1280)],
    "gain/gain_points.h": [("G729GainCodebook1Points", "G729GainCodebook1.txt", 16),
                           ("G729GainCodebook2Points", "G729GainCodebook2.txt", 32)],
}


def rows_of(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                rows.append(line.split())
    return rows


def literal(text, ctype):
    if ctype != "float":
        return str(int(text))
    if text.startswith("-") and float(text) == 0.0:
        text = text[1:]
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def table(name, path, ctype, columns, padded):
    values = [v for row in rows_of(path) for v in row]
    if len(values) % columns:
        raise SystemExit("%s: %d values, not rows of %d" % (path, len(values), columns))
    lines = []
    for start in range(0, len(values), columns):
        row = [literal(v, ctype) for v in values[start:start + columns]]
        row += [literal("0", ctype)] * (padded - columns)
        lines.append("  " + ", ".join(row) + ",")
    align = "alignas(16) " if ctype == "float" else ""
    return "%sconst %s %s[%d] = {\n%s\n};\n" % (align, ctype, name, len(lines) * padded, "\n".join(lines))


def main():
    for out, (header, tables) in GROUPS.items():
        parts = ['#include "%s"\n' % header,
                 "// Made by scripts/g729-tables.py from the G.729 data files; do not edit.\n",
                 'extern "C" {\n']
        for name, data, ctype, columns, padded in tables:
            parts.append(table(name, os.path.join(DATA, data), ctype, columns, padded))
        parts.append('} // extern "C"\n')
        with open(os.path.join(OUT, out), "w") as f:
            f.write("\n".join(parts))
    for out, arrays in POINT_HEADERS.items():
        parts = ["// Made by scripts/g729-tables.py from the G.729 data files; do not edit.\n#pragma once\n"]
        for name, data, count in arrays:
            values = [literal(v, "float") for row in rows_of(os.path.join(DATA, data)) for v in row]
            if len(values) != count:
                raise SystemExit("%s: %d values, expected %d" % (data, len(values), count))
            lines = ["  " + ", ".join(values[i:i + 8]) + "," for i in range(0, count, 8)]
            parts.append("inline constexpr float %s[%d] = {\n%s\n};\n" % (name, count, "\n".join(lines)))
        with open(os.path.join(OUT, out), "w") as f:
            f.write("\n".join(parts))


main()
