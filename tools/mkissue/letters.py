#!/usr/bin/env python3
"""Writes letters.inc: for each Latin letter with marks that code page 437
lacks, the nearest letter it has, found by Unicode decomposition (marks
dropped from the last one on).  Letters with a stroke or bar have no
decomposition and are listed by hand.  Run: python3 letters.py > letters.inc"""
import unicodedata

# The code page 437 characters from 128 up, and ASCII.
CP437 = set(bytes(range(32, 127)).decode('ascii')) | set(bytes(range(128, 256)).decode('cp437'))

BY_HAND = {
    'Ł': 'L', 'ł': 'l', 'Đ': 'D', 'đ': 'd', 'Ħ': 'H', 'ħ': 'h', 'ı': 'i', 'Ŧ': 'T', 'ŧ': 't',
    'Ŀ': 'L', 'ŀ': 'l', 'ƀ': 'b', 'Ɨ': 'I', 'ƚ': 'l', 'Ƶ': 'Z', 'ƶ': 'z', 'Ǥ': 'G', 'ǥ': 'g',
    'ĸ': 'k', 'ſ': 's', 'Ŋ': 'N', 'ŋ': 'n', 'Ə': 'E', 'ə': 'e',
}

def nearest(ch):
    if ch in BY_HAND:
        return BY_HAND[ch]
    parts = unicodedata.normalize('NFKD', ch)
    while parts:
        candidate = unicodedata.normalize('NFC', parts)
        if all(c in CP437 for c in candidate) and candidate != ch:
            return candidate
        marks = [i for i, c in enumerate(parts) if unicodedata.combining(c)]
        if not marks:
            return None
        parts = parts[:marks[-1]] + parts[marks[-1] + 1:]
    return None

ranges = [(0x00C0, 0x024F), (0x1E00, 0x1EFF), (0xFB00, 0xFB06)]
print('// Made by letters.py: a Latin letter with marks and the nearest letter code page 437 has.')
for lo, hi in ranges:
    for cp in range(lo, hi + 1):
        ch = chr(cp)
        if ch in CP437 or not unicodedata.category(ch).startswith('L'):
            continue
        n = nearest(ch)
        if n:
            text = ''.join(c if ord(c) < 128 else '\\u%04X' % ord(c) for c in n)
            print('{0x%04X, "%s"},  // %s' % (cp, text, ch))
