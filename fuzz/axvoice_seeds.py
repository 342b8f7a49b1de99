#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_axvoice into fuzz/corpus/fuzz_axvoice/.

Each seed is laid out as the fuzzer reads it: mode, voice count, then per
voice its priority, source type, ADPCM block, loop block, addresses, format,
ratio, a direct ratio write, mix, envelope and mixer control; what is left is
sample data (half at the start of auxiliary RAM, half at its end)."""
import math
import os
import struct

PATHS = 9


def voice(prio, pcm, cur, end, loop_addr, looping, ratio, levels, ramp=False, direct=None,
          coefs=None, pred=0):
    coefs = coefs or [0] * 16
    b = struct.pack('<BB', prio, 1)
    b += struct.pack('<16hHHhh', *coefs, 0, pred, 0, 0)
    b += struct.pack('<Hhh', pred, 0, 0)
    b += struct.pack('<HHIII', 1 if looping else 0, 0, loop_addr, end, cur)
    b += struct.pack('<B', 1 if pcm else 0)
    b += struct.pack('<f', ratio)
    b += struct.pack('<B', 1 if direct is not None else 0)
    if direct is not None:
        b += struct.pack('<I', direct)
    lv = [0] * PATHS
    dl = [0] * PATHS
    ctrl = 0
    for p, level in levels:
        lv[p] = level
        ctrl |= 1 << p
        if ramp:
            dl[p] = -64
            ctrl |= 1 << (16 + p)
    b += struct.pack('<9H9h', *lv, *dl)
    b += struct.pack('<Hh', 0x8000, -8 if ramp else 0)
    b += struct.pack('<I', ctrl)
    return b


def pcm_tone(n, period):
    return b''.join(struct.pack('>h', int(12000 * math.sin(2 * math.pi * i / period))) for i in range(n))


def adpcm_frames(count):
    # Frames of header (pair 1, scale 2) and 14 nibbles alternating +3/-3.
    return bytes([0x12] + [0x3D] * 7) * count


seeds = {
    # One PCM one-shot at unit ratio ending exactly on a frame edge.
    'pcm_oneshot_stereo': bytes([0, 0]) + voice(10, True, 0, 159, 0, False, 1.0, [(0, 0x8000)])
    + pcm_tone(160, 40) + bytes(320),
    # A looping ADPCM voice at a fractional ratio beside a PCM voice ramping down, surround.
    'adpcm_loop_surround': bytes([1, 1])
    + voice(20, False, 2, 2 + 16 * 20 - 1, 2, True, 0.75, [(0, 0x6000), (2, 0x3000)],
            coefs=[0, 0, 2048, 0] + [0] * 12, pred=0x12)
    + voice(5, True, 0x100, 0x17F, 0x100, True, 1.5, [(1, 0x7000), (3, 0x2000)], ramp=True)
    + adpcm_frames(20) + pcm_tone(256, 17),
    # A ratio written straight into the block, far beyond the fetch buffer.
    'direct_ratio': bytes([0, 0]) + voice(31, True, 0, 0x3FF, 0, True, 1.0, [(0, 0x8000), (1, 0x8000)],
                                          direct=0xFFFFFFFF) + pcm_tone(1024, 9),
    # Addresses at the very end of auxiliary RAM: reads past it are zeros.
    'aux_edge': bytes([0, 0]) + voice(3, True, 0x7FFFF0, 0xFFFFFFFF, 0, False, 4.0, [(0, 0x8000)])
    + pcm_tone(64, 5),
}

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'fuzz_axvoice')
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
