#!/usr/bin/env python3
"""HTTP/1.1 test server for the network tests, on 127.0.0.1 only.

Paths:
  /text                  200 with a short text body
  /echo                  200; the body is the request line and headers as received
  /conn                  which connection served the request: "port=<client port> count=<n>"
                         where n counts the requests on that connection
  /close-after           200 with a body, then the server closes the connection
                         (without announcing it)
  /redirect/<n>          302 to /redirect/<n-1> (absolute Location); /redirect/0 is 200
  /relredirect/<n>       the same with relative Locations
  /moved                 301 to /text
  /see-other             303 to /text
  /status/<code>         that status with a short body
  /chunked               chunked body "Hello, chunked world!" with an extension and a trailer
  /chunked-upper         the same, announced as "CHUNKED"
  /length-and-coding     Content-Length together with Transfer-Encoding: gzip
  /unknown-coding        Transfer-Encoding: gzip without a length
  /to-close              body without a length, ended by closing the connection
  /cut                   Content-Length 100, then 10 bytes and the connection closes
  /cut-headers           status line and half a header, then the connection closes
  /http09                a bare body without status line, then the connection closes
  /huge-length           Content-Length far beyond any sensible body
  /negative-length       Content-Length -5
  /huge-chunk            a chunk size that overflows 64 bits
  /big-chunk             a chunk of 32 MiB announced
  /bad-chunk-size        a chunk-size line that is not hexadecimal
  /bad-chunk-end         chunk data followed by other bytes than CR LF
  /two-lengths           two Content-Length fields with different values
  /negative-status       a status line with the code -5
  /many-headers          201 header lines
  /version               version document; the message echoes the query and User-Agent
  /slow                  no reply: waits until the client goes away (at most 60 s)
  /say/<token>[/...]?<text>  200 with the percent-decoded query as its body; the request
                         (request line and headers) is recorded under the token
  /said/<token>/<text>   200 with the percent-decoded last path segment as its body, so the
                         client may use the query; recorded under the token as /say/ does
  /recorded/<token>      the requests recorded under the token, each ended by an empty line

With --tls-cert and --tls-key it speaks HTTPS with that certificate instead.
"""

import argparse
import select
import ssl
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
import threading
from urllib.parse import parse_qs, unquote, urlsplit

RECORDED = {}
RECORDED_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        self.requests_on_connection = 0

    def log_message(self, fmt, *args):
        pass

    # Replies -------------------------------------------------------------

    def reply(self, code, body=b"", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def raw(self, data, close=True):
        self.wfile.write(data)
        self.wfile.flush()
        if close:
            self.close_connection = True

    def redirect(self, code, location):
        self.reply(code, "redirect", [("Location", location)])

    def chunked(self, coding):
        self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: " + coding + b"\r\n\r\n"
                 b"7\r\nHello, \r\n"
                 b"8;name=value\r\nchunked \r\n"
                 b"6\r\nworld!\r\n"
                 b"0\r\nX-Trailer: yes\r\n\r\n", close=False)

    # Dispatch ------------------------------------------------------------

    def do_GET(self):
        self.requests_on_connection += 1
        url = urlsplit(self.path)
        path = url.path
        base = "http://%s:%d" % self.server.server_address[:2]

        if path == "/text":
            self.reply(200, "plain text")
        elif path == "/echo":
            self.reply(200, self.requestline + "\r\n" + str(self.headers))
        elif path == "/conn":
            self.reply(200, "port=%d count=%d" % (self.client_address[1], self.requests_on_connection))
        elif path == "/close-after":
            self.reply(200, "closing")
            self.close_connection = True
        elif path.startswith("/redirect/") or path.startswith("/relredirect/"):
            kind, _, count = path[1:].partition("/")
            n = int(count) if count.isdigit() else 0
            if n == 0:
                self.reply(200, "arrived")
            else:
                target = "/%s/%d" % (kind, n - 1)
                self.redirect(302, base + target if kind == "redirect" else target)
        elif path == "/moved":
            self.redirect(301, base + "/text")
        elif path == "/see-other":
            self.redirect(303, base + "/text")
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.reply(code, "status %d" % code)
        elif path == "/chunked":
            self.chunked(b"chunked")
        elif path == "/chunked-upper":
            self.chunked(b"CHUNKED")
        elif path == "/length-and-coding":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: gzip\r\n\r\nfive!",
                     close=False)
        elif path == "/unknown-coding":
            self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxxxx")
        elif path == "/to-close":
            self.raw(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + b"0123456789" * 500)
        elif path == "/cut":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
        elif path == "/cut-headers":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Le")
        elif path == "/http09":
            self.raw(b"bare body")
        elif path == "/huge-length":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nxx")
        elif path == "/negative-length":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nxx")
        elif path == "/huge-chunk":
            self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1FFFFFFFFFFFFFFFF\r\nxx")
        elif path == "/big-chunk":
            self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2000000\r\nxx")
        elif path == "/bad-chunk-size":
            self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n")
        elif path == "/bad-chunk-end":
            self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXY0\r\n\r\n")
        elif path == "/two-lengths":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhelloXY")
        elif path == "/negative-status":
            self.raw(b"HTTP/1.1 -5 Odd\r\nContent-Length: 2\r\n\r\nok")
        elif path == "/many-headers":
            self.raw(b"HTTP/1.1 200 OK\r\n" + b"Set-Cookie: a=b\r\n" * 201 + b"Content-Length: 2\r\n\r\nok")
        elif path == "/version":
            query = parse_qs(url.query)
            message = "product=%s version=%s agent=%s" % (
                ",".join(query.get("product", [])), ",".join(query.get("version", [])),
                self.headers.get("User-Agent", ""))
            self.reply(200, "<html><body>\n<p>Latest release</p>\nv9.9|not this one\n"
                            "2.4.518 | http://127.0.0.1/download | %s\n</body></html>\n" % message)
        elif path.startswith("/say/"):
            with RECORDED_LOCK:
                RECORDED.setdefault(path[5:].split("/")[0], []).append(self.requestline + "\r\n" + str(self.headers))
            self.reply(200, unquote(url.query))
        elif path.startswith("/said/"):
            with RECORDED_LOCK:
                RECORDED.setdefault(path[6:].split("/")[0], []).append(self.requestline + "\r\n" + str(self.headers))
            self.reply(200, unquote(path.rsplit("/", 1)[1]))
        elif path.startswith("/recorded/"):
            with RECORDED_LOCK:
                self.reply(200, "".join(RECORDED.get(path[10:], [])))
        elif path == "/slow":
            # Hold the request until the client shuts down or closes.
            select.select([self.connection], [], [], 60)
            self.close_connection = True
        else:
            self.reply(404, "not found")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=18080)
    parser.add_argument("--tls-cert", help="PEM certificate chain: serve HTTPS")
    parser.add_argument("--tls-key", help="PEM private key of the certificate")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
