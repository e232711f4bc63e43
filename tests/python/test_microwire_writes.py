"""Microwire writes that did not program what they were given raise: no
part, a part of the other family, a protected range, a protect register
that would wrap or is locked."""

import pytest

import oruapi


@pytest.mark.parametrize("line", ["sim:none", "sim:24c02"])
@pytest.mark.parametrize(
    "call",
    [lambda bus: bus.write(0x10, b"\x12\x34\x56\x78"), lambda bus: bus.write_word(0x10, 0x1234)],
)
def test_write_to_no_93xx_part(port1, line, call):
    port1(line)
    with oruapi.MicrowireBus() as bus:
        with pytest.raises(oruapi.NotWritten) as caught:
            call(bus)
    assert caught.value.done == 0
    assert "0x10 reads back ffff" in str(caught.value)


def test_write_past_the_end_refused(port1, tmp_path):
    image = tmp_path / "93c46.bin"
    port1(f"sim:93c46,image={image}")
    with oruapi.MicrowireBus() as bus:
        past_end = (lambda: bus.write(0x7E, b"abcd"), lambda: bus.read(0x7C, 6), lambda: bus.write_word(0x80, 1))
        for call in past_end:
            with pytest.raises(ValueError):
                call()
        bus.write(0x7C, b"ab")
    assert not image.exists() or image.read_bytes()[:2] == b"\xff\xff"  # nothing wrapped to the start


@pytest.fixture
def protected_93s46(port1, tmp_path):
    """A 93s46 whose protect register was set to 0x40 by an earlier bus."""
    image = tmp_path / "93s46.bin"
    port1(f"sim:93s46,image={image}")
    with oruapi.MicrowireBus(protect_register=True) as bus:
        bus.write(0x3C, b"\x00" * 8)
        bus.set_protect(0x40)
    return image


@pytest.mark.parametrize(
    "set_here, error, done",
    [(True, oruapi.Refused, None), (False, oruapi.NotWritten, 4)],
)
def test_write_into_protected_range(protected_93s46, set_here, error, done):
    with oruapi.MicrowireBus(protect_register=True) as bus:
        if set_here:
            bus.set_protect(0x40)  # the bus knows the range: refused before anything is sent
        with pytest.raises(error) as caught:
            bus.write(0x3C, b"\xaa" * 8)
    if done is not None:
        assert caught.value.done == done
    memory = protected_93s46.read_bytes()
    assert memory[0x3C:0x40] == (b"\x00" if set_here else b"\xaa") * 4
    assert memory[0x40:0x44] == b"\x00" * 4


def test_set_protect_past_the_end(port1, tmp_path):
    port1(f"sim:93s46,image={tmp_path / '93s46.bin'}")
    with oruapi.MicrowireBus(protect_register=True) as bus:
        with pytest.raises(ValueError, match="past the end of the 128-byte part"):
            bus.set_protect(0x80)
        bus.write(0x00, b"ok")  # nothing was protected
        bus.set_protect(0x7E)  # the last word is in the part
        assert bus.read_protect() == 0x7E


def test_locked_protect_register_raises(port1, tmp_path):
    port1(f"sim:93s46,image={tmp_path / '93s46.bin'}")
    with oruapi.MicrowireBus(protect_register=True) as bus:
        bus.set_protect(0x60)
        bus.lock_protect()
        with pytest.raises(oruapi.NotWritten, match="reads 0x60 after setting it to 0x20"):
            bus.set_protect(0x20)
        with pytest.raises(oruapi.NotWritten):
            bus.clear_protect()
