#!/usr/bin/env python3
"""Writes the fuzz target's seed inputs into fuzz/corpus.

Each seed is a short session in the input form of fuzz/fuzz_input.h: the part
for COM1, then calls, each an Op byte, a Buffer byte and four arguments (a
selector byte and its bytes). Run it again after a change of that form:

    python3 fuzz/make_corpus.py
"""
import os
import struct

PARTS = ["24c01", "24c02", "24c04", "24c08", "24c16", "24c32", "24c64", "24c128", "24c256",
         "24c512", "93c46", "93c56", "93c66", "93c76", "93c86", "93s46", "93s56", "93s66", "none"]
OPS = ["OruCheck", "I2cSetup", "I2cPowerOn", "I2cPowerOff", "I2cRead", "I2cWrite", "I2cReadByte",
       "I2cWriteByte", "I2cReadWord", "I2cWriteWord", "MwSetup", "MwPowerOn", "MwPowerOff",
       "MwRead", "MwWrite", "MwReadByte", "MwWriteByte", "MwReadWord", "MwWriteWord", "MwSecRead",
       "MwSecWrite", "MwSecClear", "MwSecProtect", "echo", "status", "absent", "acklimit", "busy",
       "vanish", "wait", "throw", "reenter"]
EXACT, NULL, SPARE = 0, 1, 2
T = "typical"  # the argument's typical value for the part


def arg(value):
    """One argument: the typical value, or a number in the shortest form."""
    if value == T:
        return bytes([6])
    if value == 0:
        return bytes([0])
    if value == 1:
        return bytes([1])
    if value == -1:
        return bytes([2])
    if value == 2**31 - 1:
        return bytes([3])
    if value == -2**31:
        return bytes([4])
    if 0 <= value <= 255:
        return bytes([8, value])
    if 0 <= value <= 65535:
        return bytes([9, value & 0xFF, value >> 8])
    return bytes([5]) + struct.pack("<i", value)


def call(op, *args, buffer=EXACT):
    args = list(args) + [0] * (4 - len(args))
    return bytes([OPS.index(op), buffer]) + b"".join(arg(a) for a in args)


def seed(part, *calls, pins=0, byte_org=False, step=0):
    options = pins | (8 if byte_org else 0) | (step << 4)
    return bytes([PARTS.index(part), options]) + b"".join(calls)


SEEDS = {
    "i2c_24c02_session": seed(
        "24c02",
        call("I2cSetup", 0, 0, 0, 0), call("I2cPowerOn", 1),
        call("I2cWrite", T, 0x10, 8), call("wait", 10), call("I2cRead", T, 0x0C, 16),
        call("I2cWriteWord", T, 0x40, 0xBEEF), call("wait", 10), call("I2cReadWord", T, 0x40),
        call("I2cWriteByte", T, 0xFF, 0x5A), call("I2cReadByte", T, 0xFF),
        call("I2cPowerOff")),
    "i2c_24c32_page_wrap": seed(
        "24c32",
        call("I2cSetup", 1, 0, 1, 1), call("I2cPowerOn", 1),
        call("I2cWrite", T, 30, 40, buffer=SPARE), call("wait", 10),
        call("I2cRead", T, 0, 64, buffer=SPARE), call("I2cPowerOff"), pins=5, step=1),
    "i2c_24c16_blocks": seed(
        "24c16",
        call("I2cPowerOn", 1), call("I2cWrite", 0xAE, 0xF8, 16), call("I2cWrite", 0xA6, 0, 4),
        call("wait", 10), call("I2cWrite", 0xA6, 0, 4), call("wait", 10),
        call("I2cRead", 0xAE, 0xF0, 32), call("I2cPowerOff")),
    "mw_93c46_x16": seed(
        "93c46",
        call("MwSetup", 6, 0, 0, 0), call("MwPowerOn", 1),
        call("MwWrite", 3, 9, buffer=SPARE), call("MwRead", 0, 17, buffer=SPARE),
        call("MwWriteWord", 0x7E, 0xA55A), call("MwReadWord", 0x7F), call("MwReadByte", 1),
        call("MwWriteByte", 2, 0x33), call("MwPowerOff")),
    "mw_93c66_x8": seed(
        "93c66",
        call("MwSetup", 8, 1, 0, 0), call("MwPowerOn", 1),
        call("MwWrite", 510, 6), call("MwRead", 508, 8), call("MwWriteByte", 7, 0x44),
        call("MwReadByte", 7), call("MwWriteWord", 511, 0x1122), call("MwReadWord", 511),
        call("MwPowerOff"), byte_org=True, step=2),
    "mw_93s46_protect": seed(
        "93s46",
        call("MwSetup", 6, 0, 1, 0), call("MwPowerOn", 1), call("MwSecWrite", 0x40),
        call("MwSecRead"), call("MwWrite", 0x3C, 8), call("MwRead", 0x38, 16),
        call("MwSecClear"), call("MwSecRead"), call("MwSecProtect"), call("MwSecWrite", 0x10),
        call("MwSecRead", buffer=NULL), call("MwPowerOff")),
    "faults_24c08": seed(
        "24c08",
        call("echo", 1), call("I2cPowerOn", 1), call("echo", 2), call("I2cPowerOn", 1),
        call("echo", 3), call("I2cPowerOn", 1), call("echo", 0), call("status", 1),
        call("I2cPowerOn", 1), call("status", 2), call("I2cPowerOn", 1), call("status", 0),
        call("acklimit", 5), call("I2cWrite", T, 0, 8), call("acklimit", -1), call("wait", 10),
        call("busy", 0), call("I2cWrite", T, 8, 8), call("wait", 10), call("I2cWrite", T, 16, 8),
        call("busy", -1), call("wait", 10), call("absent", 1), call("I2cRead", T, 0, 8),
        call("absent", 0), call("I2cRead", T, 0, 24), call("I2cPowerOff")),
    "vanish_93c56": seed(
        "93c56",
        call("MwSetup", 8, 0, 0, 0), call("MwPowerOn", 1), call("vanish", 3000),
        call("MwWrite", 0, 64), call("vanish", -1), call("MwRead", 0, 8), call("MwPowerOff"),
        call("MwPowerOn", 1), call("MwRead", 0, 64), call("MwPowerOff"), step=1),
    "vanish_24c64": seed(
        "24c64",
        call("I2cSetup", 1), call("I2cPowerOn", 1), call("vanish", 700),
        call("I2cWrite", T, 0x100, 16), call("I2cRead", T, 0x100, 16), call("vanish", -1),
        call("I2cPowerOff"), call("I2cPowerOn", 1), call("I2cRead", T, 0x100, 16),
        call("I2cPowerOff")),
    "vanish_in_power_on": seed(
        "24c02",
        call("vanish", 3), call("I2cPowerOn", 1), call("I2cWrite", T, 0, 4), call("I2cPowerOff"),
        call("vanish", -1), call("MwSetup", 6), call("vanish", 40), call("MwPowerOn", 1),
        call("vanish", -1), call("MwPowerOff"), call("I2cPowerOn", 1), call("I2cPowerOff")),
    "mw_status_stuck_93s46": seed(
        "93s46",
        call("MwSetup", 6, 0, 1, 0), call("MwPowerOn", 1), call("status", 2),
        call("MwSecWrite", 0), call("MwWriteWord", 511, 0xE922), call("MwRead", 0, 16),
        call("status", 1), call("MwWrite", 8, 8), call("MwRead", 0, 16), call("status", 0),
        call("MwSecClear"), call("MwPowerOff")),
    "i2c_read_address_unanswered": seed(
        "24c02",
        call("I2cPowerOn", 1), call("I2cWrite", T, 0, 8), call("wait", 10), call("acklimit", 2),
        call("I2cRead", T, 0, 8, buffer=SPARE), call("acklimit", 2), call("I2cReadWord", T, 4),
        call("acklimit", 3), call("I2cReadByte", T, 6), call("acklimit", 4),
        call("I2cWrite", T, 16, 8), call("I2cPowerOff")),
    "mw_busy_absent_93c86": seed(
        "93c86",
        call("MwSetup", 10), call("MwPowerOn", 1), call("busy", 2), call("MwWrite", 100, 8),
        call("MwRead", 100, 8), call("busy", -1), call("absent", 1), call("MwWrite", 0, 4),
        call("MwRead", 0, 4), call("absent", 0), call("MwPowerOff"), step=3),
    "hostile_mixed": seed(
        "24c04",
        call("OruCheck", -1), call("OruCheck", 1), call("I2cRead", T, 0, 8),
        call("I2cWriteWord", T, 0, 0x1234), call("MwRead", 0, 8), call("MwSetup", 0),
        call("MwSetup", 13, 1), call("MwSetup", -2**31, 1, -1, 256), call("I2cPowerOn", 0),
        call("I2cPowerOn", 2**31 - 1), call("I2cPowerOn", 2), call("I2cPowerOn", 3),
        call("I2cPowerOn", 4), call("MwPowerOn", 8), call("MwPowerOff"), call("MwSetup", 6),
        call("I2cPowerOn", 1), call("MwPowerOn", 1), call("I2cRead", T, 0, -1, buffer=NULL),
        call("I2cRead", T, 0, 2**31 - 1, buffer=NULL), call("I2cWrite", T, 0, 5, buffer=NULL),
        call("MwWrite", -7, 6), call("MwRead", -2**31, 9), call("I2cWrite", 0x1A0, 0x1FF, 3),
        call("OruCheck", 7), call("I2cPowerOff"), call("I2cPowerOff"), pins=2),
    "pump_faults": seed(
        "93c76",
        call("MwSetup", 10, 1, 1, 0), call("throw"), call("MwPowerOn", 1),
        call("reenter", OPS.index("I2cRead"), T, 0, 8), call("MwPowerOn", 1),
        call("reenter", OPS.index("MwSetup"), 3, 1, 1), call("MwWrite", 0, 4),
        call("throw"), call("MwWrite", 8, 4), call("throw"), call("MwPowerOff"),
        byte_org=True),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds written to {folder}")
