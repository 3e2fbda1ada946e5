#!/usr/bin/env python3
"""The page's voice cut to Mandarin: espeak-ng built for the web (the npm
package espeak-ng, its WebAssembly with every language's data inside) with
the data of the other languages taken out, offline.

The package embeds espeak-ng's data files in the WebAssembly's memory, with a
table of them (name, length, address: what the script hands to its file
system at start). Each file but the Mandarin dictionary, the phoneme tables,
the intonations and the small language and voice definitions is given the
length 0 in that table, and its bytes are left out of the memory's data
segments (the memory there stays zero, as it starts). The code and every
other byte stay as they are.

usage: voice_cut.py IN.wasm OUT.wasm
"""
import struct
import sys

DATA_FOLDER = b"/usr/local/share/espeak-ng-data/"
# The dictionaries are the data of each language; Mandarin keeps its own.
KEPT_DICTIONARY = b"cmn_dict"
# A run of zero bytes at least this long starts a new data segment.
GAP = 64


def leb_unsigned(b, i):
    value = shift = 0
    while True:
        byte = b[i]
        i += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, i


def leb_signed(b, i):
    value = shift = 0
    while True:
        byte = b[i]
        i += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            if byte & 0x40:
                value -= 1 << shift
            return value, i


def encode_unsigned(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def encode_signed(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if (value == 0 and not byte & 0x40) or (value == -1 and byte & 0x40):
            out.append(byte)
            return bytes(out)
        out.append(byte | 0x80)


def sections(wasm):
    """(id, start of payload, end of payload) of each section."""
    i = 8
    while i < len(wasm):
        section_id = wasm[i]
        size, j = leb_unsigned(wasm, i + 1)
        yield section_id, i, j, j + size
        i = j + size


def data_segments(wasm, start, end):
    """Active segments of memory 0: [address, bytearray]."""
    count, i = leb_unsigned(wasm, start)
    segments = []
    for _ in range(count):
        flags, i = leb_unsigned(wasm, i)
        if flags != 0:
            raise SystemExit("voice_cut: a data segment that is not active in memory 0")
        if wasm[i] != 0x41:  # i32.const
            raise SystemExit("voice_cut: a data segment at an address that is no constant")
        address, i = leb_signed(wasm, i + 1)
        if wasm[i] != 0x0B:
            raise SystemExit("voice_cut: a data segment's address is no single constant")
        length, i = leb_unsigned(wasm, i + 1)
        segments.append([address, bytearray(wasm[i:i + length])])
        i += length
    if i != end:
        raise SystemExit("voice_cut: the data section is not as read")
    return segments


class Memory:
    def __init__(self, segments):
        self.segments = segments

    def find(self, needle):
        for address, data in self.segments:
            at = data.find(needle)
            if at >= 0:
                return address + at
        return -1

    def locate(self, address, size=1):
        for base, data in self.segments:
            if base <= address and address + size <= base + len(data):
                return data, address - base
        raise SystemExit("voice_cut: address %d outside the data" % address)

    def u32(self, address):
        data, at = self.locate(address, 4)
        return struct.unpack_from("<I", data, at)[0]

    def set_u32(self, address, value):
        data, at = self.locate(address, 4)
        struct.pack_into("<I", data, at, value)

    def string(self, address):
        data, at = self.locate(address)
        return bytes(data[at:data.index(b"\0", at)])

    def zero(self, address, length):
        data, at = self.locate(address, length)
        data[at:at + length] = bytes(length)


def file_table(memory):
    """The embedded files' table: [(entry address, name, length, content)]."""
    name = memory.find(DATA_FOLDER + b"phontab\0")
    if name < 0:
        raise SystemExit("voice_cut: no espeak-ng data inside")
    entry = memory.find(struct.pack("<I", name))
    if entry < 0:
        raise SystemExit("voice_cut: no table of the embedded files")

    def is_entry(address):
        try:
            return memory.string(memory.u32(address)).startswith(DATA_FOLDER)
        except SystemExit:
            return False

    while is_entry(entry - 12):
        entry -= 12
    table = []
    while memory.u32(entry):
        if not is_entry(entry):
            raise SystemExit("voice_cut: the table of the embedded files is not as read")
        table.append((entry, memory.string(memory.u32(entry)), memory.u32(entry + 4),
                      memory.u32(entry + 8)))
        entry += 12
    return table


def kept(name):
    base = name[len(DATA_FOLDER):]
    return not base.endswith(b"_dict") or base == KEPT_DICTIONARY


def resegmented(segments):
    """The segments without their long runs of zeros."""
    out = []
    for address, data in segments:
        i = 0
        while i < len(data):
            while i < len(data) and data[i] == 0:
                i += 1
            if i == len(data):
                break
            start = i
            zeros = 0
            while i < len(data) and zeros < GAP:
                zeros = zeros + 1 if data[i] == 0 else 0
                i += 1
            end = i - zeros
            out.append((address + start, bytes(data[start:end])))
    return out


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    wasm = open(sys.argv[1], "rb").read()
    if wasm[:8] != b"\0asm\1\0\0\0":
        raise SystemExit("voice_cut: %s is no WebAssembly module" % sys.argv[1])
    found = [s for s in sections(wasm) if s[0] == 11]
    if len(found) != 1 or any(s[0] == 12 for s in sections(wasm)):
        raise SystemExit("voice_cut: the module's data is not as this tool knows it")
    _, head, start, end = found[0]
    segments = data_segments(wasm, start, end)
    memory = Memory(segments)
    table = file_table(memory)
    before = sum(length for _, _, length, _ in table)
    for entry, name, length, content in table:
        if not kept(name):
            memory.zero(content, length)
            memory.set_u32(entry + 4, 0)
    left = sum(length for _, name, length, _ in table if kept(name))
    if not any(name.endswith(b"/" + KEPT_DICTIONARY) for _, name, _, _ in table):
        raise SystemExit("voice_cut: no Mandarin dictionary inside")
    out_segments = resegmented(segments)
    payload = bytearray(encode_unsigned(len(out_segments)))
    for address, data in out_segments:
        payload += b"\0\x41" + encode_signed(address) + b"\x0b" + encode_unsigned(len(data)) + data
    section = b"\x0b" + encode_unsigned(len(payload)) + payload
    out = wasm[:head] + section + wasm[end:]
    open(sys.argv[2], "wb").write(out)
    print("voice_cut: %d files, %d of %d bytes of data kept; %d bytes, was %d" %
          (len(table), left, before, len(out), len(wasm)))


if __name__ == "__main__":
    main()
