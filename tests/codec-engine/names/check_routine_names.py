#!/usr/bin/env python3
"""Holds the engine's routines against their list (routine_names.txt):

  check_routine_names.py OBJDUMP NM NAMES ENGINE_BINARY_DIR TESTS_BINARY_DIR

Every listed routine must be defined under its name in the engine's objects
(a bare name as itself or as any copy NAME_<Copy>), and be called by the
test program: reachable from what the test objects reference, through the
engine's calls, jumps and address tables. A copy that only forwards (one
jump) counts as called when the routine it jumps to is. Lines of the list:

  NAME                  a routine, a family or a copy
  @ NAME COPY...        a name standing for routines of other names
  ! NAME                a routine left out on purpose: it must not exist

Exits 1 with the names that fail, else prints the counts."""
import bisect
import glob
import os
import re
import subprocess
import sys
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

COPIES = ('Generic', 'Sse2', 'Sse3', 'Ssse3', 'Sse41', 'Avx')


def plain(symbol):
    """A symbol as the list names it: no leading underscore, no
    stdcall suffix, no parameters, no namespace."""
    s = symbol.strip()
    s = s.split('@')[0] if not s.startswith('@') else s
    if s.startswith('_') and not s.startswith('__'):
        s = s[1:]
    s = s.split('(')[0]
    return s.split('::')[-1].strip()


def bare(name):
    for copy in COPIES:
        if name.endswith('_' + copy):
            return name[:-len(copy) - 1]
    return name


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


class Object:
    """One object file: its symbols by section and the edges between them."""

    def __init__(self, objdump, path):
        self.path = path
        self.globals = {}                 # plain name -> node
        self.statics = {}                 # full name -> node
        self.by_section = defaultdict(list)   # section number -> [(address, node)]
        self.section_numbers = {}
        self.edges = defaultdict(set)     # node -> nodes or plain names
        self.forwards = {}                # node -> target (a single jump)
        self._symbols(objdump)
        self._code(objdump)
        self._data(objdump)

    def node(self, name, external):
        return plain(name) if external else (self.path, name)

    def _symbols(self, objdump):
        for line in run(objdump, '-h', self.path).splitlines():
            m = re.match(r'\s*(\d+)\s+(\S+)\s', line)
            if m:
                self.section_numbers[m.group(2)] = int(m.group(1)) + 1
        for line in run(objdump, '-t', '-C', self.path).splitlines():
            m = re.match(r'\[\s*\d+\]\(sec\s+(-?\d+)\).*\(scl\s+(\d+)\)\s+\(nx \d+\)\s+0x([0-9a-f]+)\s+(.+)$', line)
            if not m or int(m.group(1)) <= 0 or m.group(2) not in ('2', '3'):
                continue
            name = m.group(4).strip()
            if name.startswith('.'):
                continue
            node = self.node(name, m.group(2) == '2')
            if m.group(2) == '2':
                self.globals[plain(name)] = node
            else:
                self.statics[name] = node
            self.by_section[int(m.group(1))].append((int(m.group(3), 16), node))
        self.addresses = {}
        for number, entries in self.by_section.items():
            entries.sort(key=lambda e: e[0])
            self.addresses[number] = [e[0] for e in entries]

    def owner(self, section, offset):
        addresses = self.addresses.get(section)
        if not addresses:
            return None
        i = bisect.bisect_right(addresses, offset) - 1
        return self.by_section[section][i][1] if i >= 0 else None

    def target(self, name, section_of_name, stored):
        """The node a reference names: a symbol, or a section plus the
        offset stored in place (either reading of a relative one)."""
        if not name.startswith('.'):
            node = self.globals.get(plain(name)) or self.statics.get(name)
            return [node if node is not None else plain(name)]
        number = self.section_numbers.get(name)
        found = []
        for offset in (stored, stored + 4):
            n = self.owner(number, offset) if number else None
            if n is not None:
                found.append(n)
        return found

    def _code(self, objdump):
        text = run(objdump, '-d', '-r', '-C', '-w', self.path)
        section = None
        current = None
        instructions = defaultdict(list)
        last_bytes = (0, [])
        for line in text.splitlines():
            m = re.match(r'Disassembly of section (\S+):', line)
            if m:
                section = self.section_numbers.get(m.group(1))
                continue
            m = re.match(r'([0-9a-f]+) <(.+)>:$', line)
            if m:
                current = self.owner(section, int(m.group(1), 16))
                continue
            m = re.match(r'\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$', line)
            if m and current is not None:
                address = int(m.group(1), 16)
                codes = m.group(2).split()
                parts = m.group(3).split('\t')
                op = parts[0].strip()
                instructions[current].append(op)
                relocated = False
                for k in range(1, len(parts) - 1, 2):
                    r = re.match(r'([0-9a-f]+): (\S+)$', parts[k].strip())
                    if not r:
                        continue
                    relocated = True
                    at = int(r.group(1), 16) - address
                    stored = int(''.join(reversed(codes[at:at + 4])), 16) if 0 <= at and len(codes) >= at + 4 else 0
                    self.edges[current].update(self.target(parts[k + 1].strip(), None, stored))
                j = re.search(r'<(.+?)(\+0x[0-9a-f]+)?>$', op)
                if j and not relocated and re.match(r'(call|jmp)', op):
                    self.edges[current].update(self.target(j.group(1), None, 0))
        # A forwarder calls nothing and ends in a jump to the one routine it
        # references (after moving its arguments, if need be).
        for node, ops in instructions.items():
            real = [o for o in ops if not re.match(r'(nop|xchg\s+%ax,%ax|lea\s+0x0\(%[a-z]+(,%eiz,1)?\),%[a-z]+|data16|cs nop)', o)]
            if (real and real[-1].startswith('jmp') and not any(o.startswith('call') for o in real)
                    and len(self.edges[node]) == 1):
                self.forwards[node] = next(iter(self.edges[node]))

    def _data(self, objdump):
        relocations = defaultdict(list)
        section = None
        for line in run(objdump, '-r', '-C', self.path).splitlines():
            m = re.match(r'RELOCATION RECORDS FOR \[(.+)\]:', line)
            if m:
                section = m.group(1)
                continue
            m = re.match(r'([0-9a-f]{8})\s+(\S+)\s+(.+)$', line)
            if m and section and not re.match(r'\.(text|debug|pdata|xdata|eh_frame)', section):
                relocations[section].append((int(m.group(1), 16), m.group(3).strip()))
        if not relocations:
            return
        args = [objdump, '-s']
        for name in relocations:
            args += ['-j', name]
        dumps = {}
        name = None
        for line in run(*args, self.path).splitlines():
            m = re.match(r'Contents of section (\S+):', line)
            if m:
                name = m.group(1)
                dumps[name] = []
            elif name:
                dumps[name].append(line)
        for name, relocs in relocations.items():
            data = bytearray()
            for line in dumps.get(name, ()):
                m = re.match(r'\s([0-9a-f]{4,8})\s((?:[0-9a-f]{2,8} ?){1,4})', line)
                if m:
                    data += bytes.fromhex(m.group(2).replace(' ', ''))
            number = self.section_numbers.get(name)
            for offset, target in relocs:
                stored = int.from_bytes(data[offset:offset + 4], 'little') if len(data) >= offset + 4 else 0
                holder = self.owner(number, offset) or (self.path, name)
                self.edges[holder].update(self.target(target, None, stored))


def main():
    objdump, nm, names_file, engine_dir, tests_dir = sys.argv[1:6]
    engine = sorted(path for path in glob.glob(os.path.join(engine_dir, 'CMakeFiles', 'codec_engine*.dir', '**', '*.obj'),
                                               recursive=True)
                    if re.search(r'codec_engine(_(generic|sse2|sse3|ssse3|sse41))?\.dir', path))
    tests = sorted(glob.glob(os.path.join(tests_dir, 'CMakeFiles', 'codec_engine_tests.dir', '**', '*.obj'),
                             recursive=True))
    if not engine or not tests:
        print('check_routine_names: no engine or test objects under ' + engine_dir + ' and ' + tests_dir)
        return 1

    listed, groups, absent = [], {}, []
    for line in open(names_file):
        line = line.split('#')[0].strip()
        if not line:
            continue
        if line.startswith('@'):
            words = line[1:].split()
            groups[words[0]] = words[1:]
        elif line.startswith('!'):
            absent.append(line[1:].strip())
        else:
            listed.append(line)

    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        objects = list(pool.map(lambda path: Object(objdump, path), engine))
    defined = {}
    edges = defaultdict(set)
    forwards = {}
    for o in objects:
        for name, node in o.globals.items():
            defined[name] = node
        for node, targets in o.edges.items():
            edges[node] |= targets
        forwards.update(o.forwards)

    roots = set()
    for path in tests:
        for line in run(nm, '-u', '-C', path).splitlines():
            line = line.strip()
            if line.startswith('U '):
                roots.add(plain(line[2:]))
    reached = set()
    stack = list(roots)
    while stack:
        node = stack.pop()
        if node in reached:
            continue
        reached.add(node)
        stack.extend(t for t in edges.get(node, ()) if t not in reached)

    def called(node, depth=0):
        if node in reached:
            return True
        target = forwards.get(node)
        return target is not None and depth < 8 and called(target, depth + 1)

    def forms(name):
        if name in defined:
            yield name
        if bare(name) == name:
            for copy in COPIES:
                if name + '_' + copy in defined:
                    yield name + '_' + copy

    failures = []
    present = 0
    for name in listed:
        found = list(forms(name))
        if not found:
            failures.append('missing: ' + name)
            continue
        present += 1
        if not any(called(f) for f in found):
            failures.append('not called by a test: ' + name)
    for name, copies in groups.items():
        for copy in copies:
            if copy not in defined:
                failures.append('missing: ' + copy + ' (of ' + name + ')')
            elif not called(copy):
                failures.append('not called by a test: ' + copy + ' (of ' + name + ')')
    for name in absent:
        if list(forms(name)):
            failures.append('present although listed as left out: ' + name)

    for failure in failures:
        print(failure)
    print('%d names listed, %d exported under their names, %d names standing for others, %d left out'
          % (len(listed), present, len(groups), len(absent)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
