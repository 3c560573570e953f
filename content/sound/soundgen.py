#!/usr/bin/env python3
"""Makes one sound of the sound manifest.

    soundgen.py music <piece.abc> <output.m4a> <work folder>
    soundgen.py effect <effects.txt> <name> <output.m4a> <work folder>

Music: abc2midi writes the MIDI file, FluidSynth plays it through the General MIDI sound font
into a WAV file, and the piece is made to loop: the audio is cut at the exact musical length
(whole bars at the written tempo) and the notes still ringing after the last bar are folded
onto the start, where they would sound when the piece plays again. No fade at either end;
the level is normalised to a peak of -1 dB. FFmpeg encodes AAC in an .m4a file.

AAC codes whole frames of 1024 samples and decoders hand out the padding of the last frame, which
would put a few milliseconds of silence into every loop. So the loop is made a whole number of
AAC frames long: FluidSynth renders at the sample rate that fits the piece's length into the
next whole number of frames, and the result is played at 44.1 kHz (a tempo and pitch change of
a few hundredths of a per cent).

Effects: the line of effects.txt named <name> gives the sox synthesis arguments; sox renders
them (32-bit, so that loud pieces do not clip before the level is set), normalises the peak to
-3 dB and FFmpeg encodes the result.

The tools are found on PATH unless ABC2MIDI, FLUIDSYNTH, SOX, FFMPEG or SOUNDFONT name them in
the environment. Standard library only.
"""

import array
import os
import shlex
import struct
import subprocess
import sys
import wave

SAMPLE_RATE = 44100
PEAK = 0.89  # -1 dBFS
AAC_FRAME = 1024


def tool(name, default):
    return os.environ.get(name, default)


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.stderr.write('soundgen: %s failed:\n%s%s' % (command[0], result.stdout, result.stderr))
        raise SystemExit(1)
    return result.stdout


# --- MIDI: the musical length of a file -------------------------------------------------------

def read_varlen(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def midi_length_seconds(path):
    """The length in seconds of the whole bars the file spans (one tempo, one metre)."""
    data = open(path, 'rb').read()
    if data[:4] != b'MThd':
        raise SystemExit('soundgen: %s is not a MIDI file' % path)
    division = struct.unpack('>H', data[12:14])[0]
    tempo = 500000
    numerator, denominator = 4, 4
    last = 0
    pos = 14
    while pos + 8 <= len(data):
        length = struct.unpack('>I', data[pos + 4:pos + 8])[0]
        track = data[pos + 8:pos + 8 + length]
        pos += 8 + length
        i, tick, status = 0, 0, 0
        while i < len(track):
            delta, i = read_varlen(track, i)
            tick += delta
            byte = track[i]
            if byte == 0xFF:
                kind = track[i + 1]
                size, i = read_varlen(track, i + 2)
                body = track[i:i + size]
                i += size
                if kind == 0x51 and size == 3:
                    tempo = (body[0] << 16) | (body[1] << 8) | body[2]
                elif kind == 0x58 and size >= 2:
                    numerator, denominator = body[0], 2 ** body[1]
            elif byte in (0xF0, 0xF7):
                size, i = read_varlen(track, i + 1)
                i += size
            else:
                if byte & 0x80:
                    status = byte
                    i += 1
                i += 1 if (status & 0xF0) in (0xC0, 0xD0) else 2
            last = max(last, tick)
    bar = numerator * division * 4 // denominator
    bars = max(1, round(last / bar))
    return bars * bar * tempo / division / 1e6


# --- WAV ---------------------------------------------------------------------------------------

def read_wav(path):
    with wave.open(path, 'rb') as w:
        if w.getsampwidth() != 2:
            raise SystemExit('soundgen: %s is not 16-bit' % path)
        channels = w.getnchannels()
        samples = array.array('h', w.readframes(w.getnframes()))
    if sys.byteorder == 'big':
        samples.byteswap()
    return channels, samples


def write_wav(path, channels, samples):
    data = array.array('h', samples)
    if sys.byteorder == 'big':
        data.byteswap()
    with wave.open(path, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(data.tobytes())


def loop(samples, channels, frames):
    """The first `frames` frames with everything after them folded onto the start, normalised."""
    length = frames * channels
    out = [float(s) for s in samples[:length]]
    out.extend([0.0] * (length - len(out)))
    tail = samples[length:]
    for start in range(0, len(tail), length):
        for i, value in enumerate(tail[start:start + length]):
            out[i] += value
    peak = max(1.0, max(abs(v) for v in out))
    gain = PEAK * 32767 / peak
    return [int(round(v * gain)) for v in out]


def encode(source, output, bitrate):
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + '.tmp.m4a'
    run([tool('FFMPEG', 'ffmpeg'), '-hide_banner', '-loglevel', 'error', '-y', '-i', source, '-c:a', 'aac',
         '-b:a', bitrate, '-ar', str(SAMPLE_RATE), temporary])
    os.replace(temporary, output)


def music(piece, output, work):
    os.makedirs(work, exist_ok=True)
    name = os.path.splitext(os.path.basename(piece))[0]
    midi = os.path.join(work, name + '.mid')
    rendered = os.path.join(work, name + '.wav')
    looped = os.path.join(work, name + '-loop.wav')
    run([tool('ABC2MIDI', 'abc2midi'), piece, '-o', midi])
    seconds = midi_length_seconds(midi)
    frames = -(-int(round(seconds * SAMPLE_RATE)) // AAC_FRAME) * AAC_FRAME
    soundfont = tool('SOUNDFONT', '/usr/share/sounds/sf2/FluidR3_GM.sf2')
    run([tool('FLUIDSYNTH', 'fluidsynth'), '-ni', '-q', '-g', '0.5', '-r', '%.6f' % (frames / seconds), '-F',
         rendered, soundfont, midi])
    channels, samples = read_wav(rendered)
    write_wav(looped, channels, loop(samples, channels, frames))
    encode(looped, output, '96k')


def effect(table, name, output, work):
    arguments = None
    with open(table, encoding='utf-8') as lines:
        for number, line in enumerate(lines, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            key, sep, rest = line.partition(':')
            if not sep:
                raise SystemExit('soundgen: %s:%d: expected "<name>: <sox arguments>"' % (table, number))
            if key.strip() == name:
                arguments = shlex.split(rest)
    if arguments is None:
        raise SystemExit('soundgen: %s names no effect "%s"' % (table, name))
    os.makedirs(work, exist_ok=True)
    rendered = os.path.join(work, name + '.wav')
    normalised = os.path.join(work, name + '-norm.wav')
    run([tool('SOX', 'sox'), '-n', '-r', str(SAMPLE_RATE), '-c', '1', '-b', '32', rendered] + arguments)
    run([tool('SOX', 'sox'), rendered, '-b', '16', normalised, 'gain', '-n', '-3'])
    encode(normalised, output, '64k')


def main(argv):
    if len(argv) == 5 and argv[1] == 'music':
        music(argv[2], argv[3], argv[4])
    elif len(argv) == 6 and argv[1] == 'effect':
        effect(argv[2], argv[3], argv[4], argv[5])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
