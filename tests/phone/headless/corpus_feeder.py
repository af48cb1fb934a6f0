#!/usr/bin/env python3
"""Feeds a running phone a seeded corpus of mutated SIP datagrams on loopback
and asks it OPTIONS between the batches and after them; exits 1 when an
answer takes longer than the bound or never comes.

   corpus_feeder.py PHONE_PORT [SEED] [BATCHES] [PER_BATCH] [BOUND_SECONDS]

The corpus: INVITEs with an SDP offer (never acknowledged, so the calls they
make ring on), OPTIONS and REGISTERs, mutated by bare line feeds inside and
between header values, repeated and cut lines, byte flips, runs of
separators, long repeats (also past the largest datagram read) and cuts down
to nothing (empty datagrams)."""
import random
import socket
import sys
import time

PHONE = int(sys.argv[1])
SEED = int(sys.argv[2]) if len(sys.argv) > 2 else 21
BATCHES = int(sys.argv[3]) if len(sys.argv) > 3 else 20
PER_BATCH = int(sys.argv[4]) if len(sys.argv) > 4 else 10
BOUND = float(sys.argv[5]) if len(sys.argv) > 5 else 1.0
TARGET = ('127.0.0.1', PHONE)

rng = random.Random(SEED)
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sender.bind(('127.0.0.1', 0))
sender.setblocking(False)
OWN = sender.getsockname()[1]
prober = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
prober.bind(('127.0.0.1', 0))
serial = [0]


def next_id():
    serial[0] += 1
    return '%d-%d' % (SEED, serial[0])


def options(port):
    i = next_id()
    return ('OPTIONS sip:1000@127.0.0.1:%d SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bKo%s\r\n'
            'From: <sip:probe@127.0.0.1>;tag=o%s\r\nTo: <sip:1000@127.0.0.1>\r\nCall-ID: options%s\r\n'
            'CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n' % (PHONE, port, i, i, i)), 'options' + i


def invite():
    i = next_id()
    sdp = ('v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n'
           'm=audio 40000 RTP/AVP 0 8 101\r\na=rtpmap:101 telephone-event/8000\r\n')
    return ('INVITE sip:1000@127.0.0.1:%d SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bKi%s;rport\r\n'
            'From: "Alice" <sip:alice@127.0.0.1>;tag=938\r\nTo: <sip:1000@127.0.0.1>\r\nCall-ID: call%s\r\n'
            'CSeq: 1 INVITE\r\nContact: <sip:alice@127.0.0.1:%d>\r\nMax-Forwards: 70\r\n'
            'Content-Type: application/sdp\r\nContent-Length: %d\r\n\r\n%s' % (PHONE, OWN, i, i, OWN, len(sdp), sdp))


def register():
    i = next_id()
    return ('REGISTER sip:127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bKr%s\r\n'
            'From: <sip:x@127.0.0.1>;tag=r%s\r\nTo: <sip:x@127.0.0.1>\r\nCall-ID: register%s\r\nCSeq: 1 REGISTER\r\n'
            'Contact: <sip:x@127.0.0.1:%d>\r\nExpires: 60\r\nContent-Length: 0\r\n\r\n' % (OWN, i, i, i, OWN))


def mutate(text):
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(10)
        at = rng.randrange(len(text) + 1)
        lines = text.split('\r\n')
        line = rng.randrange(len(lines))
        if kind == 0:
            text = text[:at] + '\n' + text[at:]
        elif kind == 1:
            lines[line] += '\n' + rng.choice(['Alice', 'x', '', ' folded', 'From: b', 'Call-ID: y'])
            text = '\r\n'.join(lines)
        elif kind == 2:
            text = text[:at] + chr(rng.randrange(256)) + text[at + 1:]
        elif kind == 3:
            text = text[:at] + text[at + rng.randint(1, 20):]
        elif kind == 4:
            lines.insert(line, lines[line])
            text = '\r\n'.join(lines)
        elif kind == 5:
            text = text[:at]
        elif kind == 6:
            text = text.replace('\r\n', '\n', rng.randint(1, 5))
        elif kind == 7:
            text = text[:at] + rng.choice(';:<>"\\, \t=') * rng.randint(1, 30) + text[at:]
        elif kind == 8:
            text = text[:at] + text[at:at + 8] * rng.randint(1, 2000) + text[at:]
        else:
            text = ''
    return text


def drain():
    try:
        while True:
            sender.recv(65536)
    except OSError:
        pass


def ask(what):
    message, call_id = options(prober.getsockname()[1])
    prober.settimeout(max(BOUND, 5.0))
    start = time.time()
    prober.sendto(message.encode(), TARGET)
    while True:
        try:
            answer = prober.recv(65536).decode('latin1')
        except socket.timeout:
            print('%s: no answer' % what)
            return False
        if call_id in answer:
            seconds = time.time() - start
            print('%s: answered after %.3f s' % (what, seconds))
            return seconds <= BOUND


ok = ask('before')
# Ten thousand bytes of short header lines, the largest datagram read.
lines, _ = options(OWN)
head, rest = lines.split('\r\n', 1)
long_list = head + '\r\n' + 'v:x\r\n' * ((10000 - len(lines)) // 5) + rest
sender.sendto(long_list.encode(), TARGET)
ok = ask('long header list') and ok
for batch in range(BATCHES):
    for _ in range(PER_BATCH):
        pick = rng.random()
        message = invite() if pick < 0.5 else (options(OWN)[0] if pick < 0.75 else register())
        if rng.random() < 0.9:
            message = mutate(message)
        sender.sendto(message.encode('latin1')[:65000], TARGET)
    drain()
    ok = ask('batch %d' % batch) and ok
for after in range(3):
    time.sleep(1)
    ok = ask('after %d' % after) and ok
sys.exit(0 if ok else 1)
