"""I2C writes that span pages land where they were addressed, and what the
bus does with a part it was told about or set up wrongly for."""

import time

import pytest

import oruapi


def pattern(count):
    return bytes((0x11 + 7 * i) & 0xFF for i in range(count))


@pytest.mark.parametrize(
    "part, options, call, address, count",
    [
        ("24c02", {}, "write", 0, 16),  # page unknown: frames of 8
        ("24c02", {}, "write", 5, 30),
        ("24c02", dict(part="24c02"), "write", 3, 20),
        ("24c02", dict(page=8, write_cycle=0), "write", 5, 30),  # acknowledge polling between frames
        ("24c02", {}, "write_word", 7, 2),  # the word's bytes on two pages
        ("24c00", dict(part="24c00"), "write", 2, 5),  # byte writes only
        ("24c16", dict(part="24c16"), "write", 0xF8, 0x20),  # into the next 256-byte block
        ("24c32", dict(part="24c32"), "write", 0x1A, 40),  # two address bytes, pages of 32
    ],
)
def test_write_across_pages(port1, tmp_path, part, options, call, address, count):
    image = tmp_path / f"{part}.bin"
    port1(f"sim:{part},image={image}")
    data = pattern(count)
    with oruapi.I2cBus(**options) as bus:
        if call == "write":
            bus.write(address, data)
        else:
            bus.write_word(address, int.from_bytes(data, "little"))
        if bus.write_cycle == 0:
            time.sleep(0.01)  # the last frame's cycle is the caller's to wait for
        assert bus.read(address, count) == data
    memory = image.read_bytes()
    assert memory[address : address + count] == data
    assert memory[:address] == b"\xff" * address
    assert memory[address + count :] == b"\xff" * (len(memory) - address - count)


def test_write_stops_at_the_page_not_acknowledged(port1, tmp_path):
    image = tmp_path / "24c02.bin"
    # The first frame (device, address, 8 bytes) and the second's device,
    # address and one byte.
    port1(f"sim:24c02,ackbytes=13,image={image}")
    with oruapi.I2cBus() as bus:
        with pytest.raises(oruapi.NotAcknowledged) as caught:
            bus.write(0, pattern(24))
    assert caught.value.done == 9
    assert image.read_bytes()[:8] == pattern(8)
    assert image.read_bytes()[16:24] == b"\xff" * 8  # no frame after the failure


@pytest.mark.parametrize(
    "options, call",
    [
        (dict(part="24c03"), None),
        (dict(part="24c02", word_address=True), None),  # the part takes one address byte
        (dict(part="24c32", word_address=False), None),
        (dict(page=0), None),
        (dict(part="24c02"), lambda bus: bus.read(0xFA, 8)),  # past the end, where reads roll over
        (dict(part="24c02"), lambda bus: bus.write(0x100, b"x")),
        (dict(part="24c02"), lambda bus: bus.write_word(0xFF, 1)),
        # Past one address byte with no part named: it would lose its high bits.
        (dict(), lambda bus: bus.read(0x100, 1)),
        (dict(), lambda bus: bus.write_byte(0x1A0, 1)),
    ],
)
def test_refused_before_the_bus(port1, options, call):
    port1("sim:24c02")
    with pytest.raises(ValueError):
        bus = oruapi.I2cBus(**options)
        with bus:
            call(bus)


@pytest.mark.parametrize(
    "call",
    [lambda bus: bus.read(0x0130, 4), lambda bus: bus.read_byte(0x0130), lambda bus: bus.read_word(0x0130)],
)
def test_two_address_bytes_to_a_one_byte_part(port1, tmp_path, call):
    image = tmp_path / "24c02.bin"
    port1(f"sim:24c02,image={image}")
    with oruapi.I2cBus(word_address=True) as bus:
        with pytest.raises(oruapi.NotAcknowledged) as caught:
            call(bus)
    # The part took 0x01 as its address and 0x30 as data: the message says so.
    assert image.read_bytes()[1] == 0x30
    message = str(caught.value)
    assert "second address byte as data" in message and "0x30 written at 0x01" in message
