# Body of the stand-in yt-dlp program that the backend tests put first on PATH. The test
# writes it into a temporary folder as "yt-dlp", preceded by a line that sets FIXTURES to
# this folder. It records its arguments as one JSON line in "calls.jsonl" next to itself and
# then does what the file "behaviour" next to itself says (default "answer").
import json
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
args = sys.argv[1:]
with open(os.path.join(here, "calls.jsonl"), "a") as calls:
    calls.write(json.dumps(args) + "\n")

behaviour = "answer"
if os.path.exists(os.path.join(here, "behaviour")):
    with open(os.path.join(here, "behaviour")) as f:
        behaviour = f.read().strip()


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        sys.stdout.buffer.write(f.read())


if behaviour == "sleep":
    child = subprocess.Popen(["sleep", "60"])
    with open(os.path.join(here, "pids"), "w") as f:
        f.write(f"{os.getpid()} {child.pid}\n")
    time.sleep(60)
elif behaviour == "flood":
    chunk = b"x" * 65536
    for _ in range(9 * 16 + 1):
        sys.stdout.buffer.write(chunk)
elif behaviour == "fail":
    sys.stderr.write("WARNING: [youtube] falling back\nERROR: [youtube] Kq3vTz8LmP0: Video unavailable  \n")
    sys.exit(1)
elif behaviour == "garbage":
    sys.stdout.write("<html>not json</html>\n")
elif behaviour == "bad-utf8":
    sys.stdout.buffer.write(b'{"id": "x", "entries": [{"id": "v1", "title": "caf\xe9 \xff"}]}\n')
elif behaviour == "no-url":
    fixture("source_none.txt")
elif behaviour == "empty":
    sys.stdout.write("\n")
elif behaviour == "no-stream" and "-f" in args:
    sys.stderr.write("ERROR: [youtube] Kq3vTz8LmP0: Requested format is not available\n")
    sys.exit(1)
elif behaviour == "empty-search" and args[-1].startswith("ytsearch"):
    sys.stdout.write('{"id": "search", "entries": []}\n')
elif "--version" in args:
    sys.stdout.write("2024.12.23\n")
elif "--print" in args and "-f" not in args:
    # The recorded video, under the id that was asked for.
    asked = args[-1].split("v=")[-1]
    with open(os.path.join(FIXTURES, "video.txt"), "rb") as f:
        sys.stdout.buffer.write(f.read().replace(b"Kq3vTz8LmP0", asked.encode()))
elif "--print" in args:
    fixture("source.txt")
elif args[-1].startswith("ytsearch"):
    fixture("search.json")
elif args[-1].endswith("/feed/trending"):
    fixture("trending.json")
elif "/playlist?list=" in args[-1]:
    fixture("playlist.json")
else:
    fixture("channel.json")
