# A video server on 127.0.0.1 for the window tests: serves FOLDER/clip.webm at any path, with
# byte ranges, as a real video server does.
#
#     clip_server.py FOLDER [--missing-until FILE] [--stall PREFIX] [--stall-midway PREFIX] [--pictures]
#
# The port goes to FOLDER/clips.port once it listens, each asked path to FOLDER/clips.requests.
# --missing-until FILE: answers 404 until FILE exists. --stall PREFIX: for a path starting with
# PREFIX it sends the headers and then nothing, for as long as it runs. --stall-midway PREFIX:
# for a path starting with PREFIX it sends the first half of the clip (of what a range asks
# for, up to there) and then nothing, for as long as it runs. --pictures: a path
# under /img/ is answered with FOLDER/avatar.jpg (under /img/yt3/) or FOLDER/thumbnail.jpg.
import argparse
import http.server
import os
import time

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--missing-until")
parser.add_argument("--stall")
parser.add_argument("--stall-midway")
parser.add_argument("--pictures", action="store_true")
options = parser.parse_args()
folder = options.folder


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(folder, "clips.requests"), "a") as log:
            log.write(self.path + "\n")
        if options.pictures and self.path.startswith("/img/"):
            name = "avatar.jpg" if self.path.startswith("/img/yt3/") else "thumbnail.jpg"
            with open(os.path.join(folder, name), "rb") as f:
                self.answer(200, "image/jpeg", f.read())
            return
        if options.missing_until and not os.path.exists(options.missing_until):
            self.send_error(404, "Not Found")
            return
        with open(os.path.join(folder, "clip.webm"), "rb") as f:
            body = f.read()
        if options.stall and self.path.startswith(options.stall):
            self.send_response(200)
            self.send_header("Content-Type", "video/webm")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            while True:
                time.sleep(60)
        first, last = 0, len(body) - 1
        midway = options.stall_midway and self.path.startswith(options.stall_midway)
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes="):
            start, _, end = wanted[6:].partition("-")
            first = int(start or 0)
            last = min(int(end), last) if end else last
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(body)))
        else:
            self.send_response(200)
        self.send_header("Accept-Ranges", "bytes")
        if midway:
            self.send_header("Content-Type", "video/webm")
            self.send_header("Content-Length", str(last + 1 - first))
            self.end_headers()
            try:
                self.wfile.write(body[first:max(first, len(body) // 2)])
                self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                return
            while True:
                time.sleep(60)
        self.answer(None, "video/webm", body[first:last + 1])

    # Sends the rest of an answer (its status line first unless STATUS is None); a viewer
    # that hangs up midway (a switch to another video) is no error.
    def answer(self, status, content_type, body):
        if status is not None:
            self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer.daemon_threads = True
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "clips.port"), "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
