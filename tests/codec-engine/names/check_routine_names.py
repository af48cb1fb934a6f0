#!/usr/bin/env python3
"""Holds the engine's routines against their list (routine_names.txt):

  check_routine_names.py OBJDUMP NM NAMES ENGINE_BINARY_DIR TESTS_BINARY_DIR

Every listed routine must be defined under its name in the engine's objects
and be called by the test program: reachable from what the test objects
reference, through the engine's calls, jumps and address tables. A copy that
only forwards (one jump) counts as called when the routine it jumps to is.
Objects of either target (i686 or x86_64) are read. Lines of the list:

  NAME                  a routine, a dispatched family's entry or a copy
  NAME_*                a name only its copies NAME_<Copy> bear (a kernel
                        called per level): present when any copy is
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

# Relocation kinds as objdump prints them: the bytes an absolute one fills,
# and for a relative one the bytes of its instruction past the field that
# the kind itself already accounts for (IMAGE_REL_AMD64_REL32_1 .. _5).
ABSOLUTE = {'dir32': 4, 'rva32': 4, 'IMAGE_REL_AMD64_ADDR32': 4, 'IMAGE_REL_AMD64_ADDR32NB': 4,
            'IMAGE_REL_AMD64_ADDR64': 8}
RELATIVE = {'DISP32': None, 'IMAGE_REL_AMD64_REL32': None}
RELATIVE.update(('IMAGE_REL_AMD64_REL32_%d' % k, k) for k in range(1, 6))

# On x86_64 a reference to another object's data goes through a pointer that
# the compiler keeps in a section of its own, named after the symbol.
INDIRECT = '.refptr.'


def plain(symbol):
    """A symbol as the list names it: no leading underscore, no
    stdcall suffix, no parameters, no namespace."""
    s = symbol.strip()
    s = s.split('@')[0] if not s.startswith('@') else s
    if s.startswith('_') and not s.startswith('__'):
        s = s[1:]
    s = s.split('(')[0]
    return s.split('::')[-1].strip()


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def little_endian(data, offset, width):
    return int.from_bytes(data[offset:offset + width], 'little', signed=True) if len(data) >= offset + width else 0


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
        self.referenced = defaultdict(set)    # section number -> offsets the code refers to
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

    def target(self, name, offset):
        """The node a reference names: a symbol, or the routine or table at
        an offset of a section."""
        if name.startswith(INDIRECT):
            return [plain(name[len(INDIRECT):])]
        if not name.startswith('.'):
            node = self.globals.get(plain(name)) or self.statics.get(name)
            return [node if node is not None else plain(name)]
        number = self.section_numbers.get(name)
        n = self.owner(number, offset) if number else None
        return [n] if n is not None else []

    def _code(self, objdump):
        text = run(objdump, '-d', '-r', '-C', '-w', self.path)
        section = None
        current = None
        instructions = defaultdict(list)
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
            if not m or current is None:
                continue
            address = int(m.group(1), 16)
            codes = m.group(2).split()
            parts = m.group(3).split('\t')
            op = re.sub(r'^((rex\.W|bnd|notrack|ds)\s+)+', '', parts[0].strip())
            instructions[current].append(op)
            relocated = False
            for k in range(1, len(parts) - 1, 2):
                r = re.match(r'([0-9a-f]+): (\S+)$', parts[k].strip())
                if not r:
                    continue
                relocated = True
                name = parts[k + 1].strip()
                offset = self._offset(r.group(2), codes, int(r.group(1), 16) - address)
                if name in self.section_numbers:
                    self.referenced[self.section_numbers[name]].add(offset)
                self.edges[current].update(self.target(name, offset))
            if relocated:
                continue
            # Unrelocated: a call or jump within the section, or (x86_64) an
            # address taken relative to the instruction.
            j = re.search(r'<(.+?)(\+0x[0-9a-f]+)?>$', op)
            if j and re.match(r'(call|jmp)', op):
                self.edges[current].update(self.target(j.group(1), 0))
            elif j:
                near = re.search(r'\(%rip\).*#\s*([0-9a-f]+) <', op)
                n = self.owner(section, int(near.group(1), 16)) if near else None
                if n is not None:
                    self.edges[current].add(n)
        # A forwarder calls nothing and ends in a jump to the one routine it
        # references (after moving its arguments, if need be).
        for node, ops in instructions.items():
            real = [o for o in ops if not re.match(r'(nop|xchg\s+%ax,%ax|lea\s+0x0\(%[a-z]+(,%eiz,1)?\),%[a-z]+|data16|cs nop)', o)]
            if (real and real[-1].startswith('jmp') and not any(o.startswith('call') for o in real)
                    and len(self.edges[node]) == 1):
                self.forwards[node] = next(iter(self.edges[node]))

    @staticmethod
    def _offset(kind, codes, at):
        """The offset a relocated field of an instruction names in its
        section. A plain relative field counts from the instruction's end,
        so the bytes after the field add to what is stored."""
        instruction = bytes.fromhex(''.join(codes))
        if kind in ABSOLUTE:
            return little_endian(instruction, at, ABSOLUTE[kind])
        stored = little_endian(instruction, at, 4)
        return stored if RELATIVE.get(kind) is not None else stored + max(0, len(codes) - at - 4)

    def _data(self, objdump):
        relocations = defaultdict(list)
        section = None
        for line in run(objdump, '-r', '-C', self.path).splitlines():
            m = re.match(r'RELOCATION RECORDS FOR \[(.+)\]:', line)
            if m:
                section = m.group(1)
                continue
            m = re.match(r'([0-9a-f]{8,16})\s+(\S+)\s+(.+)$', line)
            if m and section and not re.match(r'\.(text|debug|pdata|xdata|eh_frame)', section):
                relocations[section].append((int(m.group(1), 16), m.group(2), m.group(3).strip()))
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
            bases = sorted(self.referenced.get(number, ()))
            for offset, kind, target in relocs:
                if kind in ABSOLUTE:
                    at = little_endian(data, offset, ABSOLUTE[kind])
                elif kind in RELATIVE:
                    # An entry of a table of relative offsets (x86_64 jump
                    # tables): it counts from the table's start, the
                    # address the code refers to.
                    i = bisect.bisect_right(bases, offset) - 1
                    if i < 0:
                        continue
                    at = little_endian(data, offset, 4) - 4 - (RELATIVE[kind] or 0) - (offset - bases[i])
                else:
                    continue
                holder = self.owner(number, offset) or (self.path, name)
                self.edges[holder].update(self.target(target, at))


def read_list(names_file):
    listed, copies_only, groups, absent = [], [], {}, []
    for line in open(names_file):
        line = line.split('#')[0].strip()
        if not line:
            continue
        if line.startswith('@'):
            words = line[1:].split()
            groups[words[0]] = words[1:]
        elif line.startswith('!'):
            absent.append(line[1:].strip())
        elif line.endswith('_*'):
            copies_only.append(line[:-2])
        else:
            listed.append(line)
    return listed, copies_only, groups, absent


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
    listed, copies_only, groups, absent = read_list(names_file)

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

    failures = []
    present = 0
    for name in listed:
        if name not in defined:
            failures.append('missing: ' + name)
            continue
        present += 1
        if not called(name):
            failures.append('not called by a test: ' + name)
    for name in copies_only:
        found = [name + '_' + copy for copy in COPIES if name + '_' + copy in defined]
        if name in defined:
            failures.append('defined under its own name although listed as copies only: ' + name)
        elif not found:
            failures.append('missing: every copy of ' + name)
        elif not any(called(f) for f in found):
            failures.append('not called by a test: ' + name)
    for name, copies in groups.items():
        for copy in copies:
            if copy not in defined:
                failures.append('missing: ' + copy + ' (of ' + name + ')')
            elif not called(copy):
                failures.append('not called by a test: ' + copy + ' (of ' + name + ')')
    for name in absent:
        if name in defined or any(name + '_' + copy in defined for copy in COPIES):
            failures.append('present although listed as left out: ' + name)

    for failure in failures:
        print(failure)
    print('%d names listed, %d exported under their names, %d names of copies only, '
          '%d names standing for others, %d left out'
          % (len(listed), present, len(copies_only), len(groups), len(absent)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
