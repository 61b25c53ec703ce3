#!/usr/bin/env python3
# A stand-in for the live video service on loopback, answering from the hand-written
# answers in tests/data/live, for running the program with ORVO_LUME_LIVE_ORIGIN pointing
# at it. Every search answers with the search fixture, every watch page with the watch
# fixture (for the asked video) and a page of three comments, browse requests with the
# trending, playlist or channel fixture.
#
#     live_stand_in.py FIXTURES PORT_FILE
#
# The server listens on a free port of 127.0.0.1, writes "http://127.0.0.1:PORT" to
# PORT_FILE and serves until it is killed. Each API request is appended to
# PORT_FILE.requests as "endpoint" per line, every other request as "GET path".
#
# With LIVE_STAND_IN_STALL naming a file, a request whose API endpoint is a line of that
# file, or whose path ends with one, is never answered (it waits until the server is
# killed); the file is read at each request, so a test may change it as it goes.
#
# With LIVE_STAND_IN_FAIL naming a file of "NAME STATUS" lines, an API request whose endpoint
# or browse id is NAME is answered with that status and an error object; read the same way.
#
# With LIVE_STAND_IN_DELAY naming a file of "NAME SECONDS" lines, an API request whose endpoint
# is NAME ("next" for a watch page, "next-continuation" for a page of comments) is answered
# after that many seconds; read the same way.
import http.server
import json
import os
import sys
import time

fixtures, port_file = sys.argv[1], sys.argv[2]


def fixture(name):
    with open(os.path.join(fixtures, name), "rb") as f:
        return json.load(f)


def comment(author, text, likes, pinned=False):
    return {"commentThreadRenderer": {
        "comment": {"commentRenderer": {
            "authorText": {"simpleText": author},
            "authorThumbnail": {"thumbnails": []},
            "contentText": {"runs": [{"text": text}]},
            "publishedTimeText": {"simpleText": "2 days ago"},
            "commentId": "c" + author,
            "authorIsChannelOwner": False,
            "voteCount": {"simpleText": likes},
            "replyCount": 3,
            "actionButtons": {"commentActionButtonsRenderer": {}}}},
        "renderingPriority": "RENDERING_PRIORITY_PINNED_COMMENT" if pinned else "RENDERING_PRIORITY_UNKNOWN"}}


COMMENTS = {
    "responseContext": {},
    "onResponseReceivedEndpoints": [{"reloadContinuationItemsCommand": {"continuationItems": [
        comment("quiet river studio", "The filter section finally made it click for me.", "1.2K", pinned=True),
        comment("@patchcable", "Which op-amp did you use for the VCA?", "87"),
        comment("élan vital", "Built one this weekend, works first time.", "not a number"),
    ]}}],
}


def stalls(endpoint_or_path):
    name = os.environ.get("LIVE_STAND_IN_STALL")
    if not name or not os.path.exists(name):
        return False
    with open(name) as f:
        wanted = [line.strip() for line in f if line.strip()]
    return any(endpoint_or_path == w or endpoint_or_path.endswith(w) for w in wanted)


def failure(names):
    name = os.environ.get("LIVE_STAND_IN_FAIL")
    if not name or not os.path.exists(name):
        return None
    with open(name) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0] in names:
                return int(parts[1])
    return None


def delay(name):
    path = os.environ.get("LIVE_STAND_IN_DELAY")
    if not path or not os.path.exists(path):
        return 0.0
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0] == name:
                return float(parts[1])
    return 0.0


def stall():
    while True:
        time.sleep(60)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        with open(port_file + ".requests", "a") as log:
            log.write("GET " + self.path + "\n")
        if stalls(self.path.split("?", 1)[0]):
            stall()
        if self.path.endswith("/sw.js"):
            self.reply(200, b'var c={"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"};')
            return
        # The start page hands out visitor data.
        self.reply(200, b"<html>", [("Set-Cookie", "__Secure-YEC=CgtWaXNpdG9y1; path=/; Secure")])

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        try:
            body = json.loads(self.rfile.read(length) or b"{}")
        except ValueError:
            body = {}
        marker = "/youtubei/v1/"
        if marker not in self.path:
            self.reply(404, {"error": {"code": 404, "message": "not here"}})
            return
        endpoint = self.path.split(marker, 1)[1].split("?", 1)[0]
        with open(port_file + ".requests", "a") as log:
            log.write(endpoint + "\n")
        if stalls(endpoint):
            stall()
        time.sleep(delay(endpoint + ("-continuation" if "continuation" in body else "")))
        status = failure((endpoint, body.get("browseId", "")))
        if status is not None:
            self.reply(status, {"error": {"code": status, "message": "backend error"}})
            return
        if endpoint == "search":
            self.reply(200, fixture("search.json"))
        elif endpoint == "next" and "continuation" in body:
            self.reply(200, COMMENTS)
        elif endpoint == "next":
            watch = fixture("watch.json")
            watch["currentVideoEndpoint"]["watchEndpoint"]["videoId"] = body.get("video_id", body.get("videoId", ""))
            self.reply(200, watch)
        elif endpoint == "browse":
            browse_id = body.get("browseId", "")
            if browse_id == "FEtrending":
                self.reply(200, fixture("trending.json"))
            elif browse_id.startswith("VL"):
                self.reply(200, fixture("playlist.json"))
            else:
                self.reply(200, fixture("channel.json"))
        else:
            self.reply(404, {"error": {"code": 404, "message": "no such thing"}})


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_file + ".tmp", "w") as f:
    f.write("http://127.0.0.1:%d" % server.server_address[1])
os.replace(port_file + ".tmp", port_file)
server.serve_forever()
