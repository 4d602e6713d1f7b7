#!/usr/bin/env python3
"""Plays a video file in headless Chromium from start to end.

Usage: chromium-plays.py VIDEO [TIMEOUT_S]
Serves the file and a small page on 127.0.0.1; the page plays the file muted in a
video element and posts back its duration and whether it reached the end.
Prints the result as JSON; exit status 0 when the video played to its end.
"""
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

PAGE = b"""<!doctype html><html><body>
<video id="v" muted autoplay playsinline></video>
<script>
const v = document.getElementById('v');
const report = (r) => fetch('/result', {method: 'POST', body: JSON.stringify(r)});
let duration = null;
v.addEventListener('loadedmetadata', () => { duration = v.duration; });
v.addEventListener('ended', () => report({ended: true, duration, currentTime: v.currentTime}));
v.addEventListener('error', () => report({ended: false, error: v.error ? v.error.code : -1, duration}));
v.src = '/video';
v.play().catch(e => report({ended: false, error: String(e), duration}));
</script></body></html>"""


def main():
    video = sys.argv[1]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    result = {}
    done = threading.Event()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            if self.path == "/":
                body, kind = PAGE, "text/html"
            elif self.path == "/video":
                with open(video, "rb") as f:
                    body = f.read()
                kind = "video/webm" if video.endswith(".webm") else "video/mp4"
            else:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", 0))
            result.update(json.loads(self.rfile.read(length) or b"{}"))
            self.send_response(204)
            self.end_headers()
            done.set()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        print(json.dumps({"ended": False, "error": "chromium is not installed"}))
        return 2
    profile = tempfile.mkdtemp(prefix="chromium-plays-")
    args = [browser, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--autoplay-policy=no-user-gesture-required", f"--user-data-dir={profile}",
            f"http://127.0.0.1:{server.server_address[1]}/"]
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not done.wait(timeout):
            result.setdefault("ended", False)
            result.setdefault("error", "timed out")
    finally:
        proc.kill()
        proc.wait()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print(json.dumps(result))
    return 0 if result.get("ended") else 1


if __name__ == "__main__":
    sys.exit(main())
