"""A round trip per family: what was written is in the part's image and
reads back, through every kind of transfer."""

import pytest

import oruapi


def test_i2c_blocks_bytes_and_words(port1, tmp_path):
    image = tmp_path / "24c02.bin"
    port1(f"sim:24c02,image={image}")
    with oruapi.I2cBus(port=1) as bus:
        bus.write(0x10, b"oruapi!!")  # one 8-byte page
        bus.write_byte(0x20, 0x5A)
        bus.write_word(0x30, 0xBEEF)
        assert bus.read(0x10, 8) == b"oruapi!!"
        assert bus.read_byte(0x20) == 0x5A
        assert bus.read_word(0x30) == 0xBEEF
        assert bus.read(0, 0) == b""
        assert bus.check()
    assert not bus.is_open
    memory = image.read_bytes()
    assert memory[0x10:0x18] == b"oruapi!!"
    assert memory[0x20] == 0x5A and memory[0x30:0x32] == b"\xef\xbe"


def test_i2c_two_byte_addresses(port1):
    port1("sim:24c32")
    with oruapi.I2cBus(word_address=True) as bus:
        bus.write(0x0F00, b"\x01\x02\x03")
        assert bus.read(0x0F00, 3) == b"\x01\x02\x03"


@pytest.mark.parametrize(
    "part, options",
    [
        ("93c46", dict(address_bits=6)),
        ("93c66,org=8", dict(address_bits=8, byte_org=True)),
    ],
)
def test_microwire_round_trip(port1, tmp_path, part, options):
    image = tmp_path / "93xx.bin"
    port1(f"sim:{part},image={image}")
    with oruapi.MicrowireBus(**options) as bus:
        bus.write(0x20, b"Microwire!")
        bus.write_word(0x40, 0x1234)
        assert bus.read(0x20, 10) == b"Microwire!"
        assert bus.read_word(0x40) == 0x1234
        if bus.byte_org:
            bus.write_byte(0x51, 0xA5)
            assert bus.read_byte(0x51) == 0xA5
    assert image.read_bytes()[0x20:0x2A] == b"Microwire!"


def test_protect_register(port1, tmp_path):
    port1(f"sim:93s46,image={tmp_path / '93s46.bin'}")
    with oruapi.MicrowireBus(protect_register=True) as bus:
        bus.write(0x40, b"\x00\x00")
        bus.set_protect(0x40)
        assert bus.read_protect() == 0x40
        with pytest.raises(oruapi.Refused):
            bus.write(0x40, b"\xaa\xbb")
        assert bus.read(0x40, 2) == b"\x00\x00"
        bus.clear_protect()
        assert bus.read_protect() != 0x40
        bus.write(0x40, b"\xaa\xbb")
        assert bus.read(0x40, 2) == b"\xaa\xbb"
