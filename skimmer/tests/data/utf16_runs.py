"""Reference for the attributed-text walk: splits each content by its style runs
with Python's UTF-16 slicing. Reads cases (JSON) from argv[1] and prints the
components of each case as JSON lines: [[text, bold, italic], ...].

A run boundary that falls between the two halves of a surrogate pair moves past
the pair, so that no character is split."""
import json
import sys


def components(content, runs):
    units = content.encode("utf-16-le")
    count = len(units) // 2
    cursor = 0

    def take(limit):
        nonlocal cursor
        end = max(cursor, min(limit, count))
        if cursor < end < count and 0xDC00 <= int.from_bytes(units[2 * end:2 * end + 2], "little") <= 0xDFFF:
            end += 1
        text = units[2 * cursor:2 * end].decode("utf-16-le")
        cursor = end
        return text

    out = []
    for run in sorted(runs, key=lambda r: r["start"]):
        before = take(run["start"])
        if before:
            out.append([before, False, False])
        out.append([take(run["start"] + run["length"]), run["bold"], run["italic"]])
    rest = units[2 * cursor:].decode("utf-16-le")
    if rest:
        out.append([rest, False, False])
    return out


with open(sys.argv[1], encoding="utf-8") as cases:
    for case in json.load(cases):
        print(json.dumps(components(case["content"], case["runs"]), ensure_ascii=False))
