#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
the test fixtures and a few small pictures made by ImageMagick. Run it again
after changing it; the outputs are committed."""
import os
import shutil
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
CORPUS = os.path.join(HERE, "corpus")
CONVERT = "/usr/bin/convert"


def fixture(*parts):
    with open(os.path.join(FIXTURES, *parts), "rb") as f:
        return f.read()


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def magick(args, suffix):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out" + suffix)
        subprocess.run([CONVERT] + args + [out], check=True)
        with open(out, "rb") as f:
            return f.read()


def i32(v):
    return struct.pack("<i", v)


def text_block(b):
    return i32(len(b)) + b


def wave(amplitude=6, frequency=17, speed=15, direction=1, on=1, length=360, jitter=0, reflection=0):
    return (i32(amplitude) + i32(frequency) + i32(speed) + i32(direction) + bytes([0, on, 1, 0]) + i32(length) +
            i32(jitter) + bytes([0, reflection, 0, 0]))


def sound_slot(name=b"", mode=0, a=0, b=0):
    return bytes([len(name)]) + name.ljust(255, b"\0") + i32(mode) + i32(a) + i32(b)


def project_file(background, thumbnail, mask, objects=b"", weather=(0, 0, 0, 0, 0, 0), sounds=(), tail=True):
    out = b"ZQ060697" + text_block(b"Seed") + text_block(b"A seed project") + text_block(thumbnail) + i32(4)
    out += wave() + wave(amplitude=20, direction=2) + wave(on=0) + wave(reflection=1, jitter=3)
    out += i32(len(mask)) + b"".join(i32(v) for v in mask)
    out += text_block(background) + text_block(b"<No Sound>")
    out += b"".join(i32(v) for v in weather)
    if not tail:
        return out
    slots = list(sounds) + [b""] * (8 - len(sounds))
    out += b"".join(sound_slot(s, 1, 5, 10) if s else sound_slot() for s in slots)
    out += text_block(objects)
    out += text_block(b"[BuildScr],Filename=seed.scr,Music=0,[BuildExe],Filename=seed.exe")
    out += i32(2) + wave(amplitude=3) + wave(amplitude=9, direction=3)
    return out


def container(resources):
    out = bytes(c + 1 for c in b"{ZQRESROURCE}") + i32(len(resources))
    for r in resources:
        out += i32(len(r)) + r
    return out


def header(names, music=False):
    lines = ["[Header]", "ResCount=%d" % len(names)]
    lines += ["Res%d=%s" % (i, n) for i, n in enumerate(names)]
    lines += ["Music=%d" % (1 if music else 0), "MusicFile=song.ogg", "MusicVolume=80", "SoundVolume=90"]
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def obj(n, kind, filename, **keys):
    lines = ["[Obj%d]" % n, "ObjType=" + kind, "Filename=" + filename]
    lines += ["%s=%s" % (k, v) for k, v in keys.items()]
    return "\r\n".join(lines) + "\r\n"


DEFINITIONS = {
    "bounce-and-wander": obj(0, "GIF", "ball.gif", Motion=2, MotionSpeed=10, PosLeftType=4, PosTopType=3,
                             DirFlip=1, ObjFacing=1, Opacity=10, AnimSpeed=12) +
    obj(1, "IMG", "sun.png", Motion=1, MotionSpeed=25, Transparent=1, TransparentType=0, WidthSize=150,
        HeightSize=50, OffScreenOpt="TBLR"),
    "circle-in-area": obj(0, "IMG", "key.bmp", Motion=7, MotionSpeed=40, MotionAreaType=1, MoveAreaRectleft=10,
                          MoveAreaRecttop=20, MoveAreaRectright=300, MoveAreaRectbottom=200, RestrictArea=0,
                          TransparentType=2, TransparentColor=-2147483633),
    "schedule-and-fades": obj(3, "GIF", "three.gif", Motion=5, InitialDir=6, DisplaySec=1, DisplayDurationType=1,
                              DisplayDurationSec=2, Redisplay=1, RedisplayDelay=1, RedisplayTimes=3,
                              AppearEffect=1, AppearEffectDur=1, DisappearEffect=1, DisappearEffectDur=1,
                              TransparentType=1, RefreshFrame=1),
    "limits": obj(0, "IMG", "a.jpg", Motion=9, MotionSpeed=214748364, PosLeft=2147483647, PosTop=-2147483648,
                  WidthSize=2147483647, HeightSize=-2147483648, Opacity="$7FFFFFFF") +
    obj(1, "GIF", "b.gif", Motion=6, MotionSpeed=-214748364, MotionAreaType=1, MoveAreaRectleft=-2147483648,
        MoveAreaRectright=2147483647, MoveAreaRecttop="0x80000000", MoveAreaRectbottom=2147483647,
        DisplaySec=2147483647, DisplayDurationSec=-1, AnimSpeed=2147483647, DisplayDurationType=2),
}


def main():
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    # Pictures, straight from the fixtures.
    for name in sorted(os.listdir(os.path.join(FIXTURES, "pictures"))):
        data = fixture("pictures", name)
        ext = os.path.splitext(name)[1].lower()
        target = {".png": "png", ".jpg": "jpeg", ".gif": "gif", ".bmp": "bmp-ico", ".cur": "bmp-ico"}.get(ext)
        if target:
            write(target, name, data)
    for name in ["ball.gif", "three.gif", "dispose-Previous.gif", "loop-twice.gif", "own.gif"]:
        write("gif", "object-" + name, fixture("objects", name))
    for name in ["alpha.png", "alpha-key.png"]:
        write("png", "object-" + name, fixture("objects", name))
    write("bmp-ico", "object-key.bmp", fixture("objects", "key.bmp"))
    # Small icons: two sizes in one file, and one PNG-compressed entry.
    write("bmp-ico", "icon-two-sizes.ico", magick(["-size", "16x16", "xc:red", "(", "-size", "32x32",
                                                   "xc:blue", ")"], ".ico"))
    png = fixture("pictures", "png-rgba.png")
    write("bmp-ico", "icon-png-entry.ico",
          struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 4, 4, 0, 0, 1, 32, len(png), 22) + png)

    # Definitions.
    for name, text in DEFINITIONS.items():
        write("definition", name + ".txt", text.encode("cp1252"))

    # Settings files.
    write("settings", "full.ini", b"[Config]\r\nSpeed=120\r\nStretch=1\r\nProportional=0\r\nSound=1\r\nMusic=0\r\n"
                                  b"ClockPos=3\r\nShowClock=1\r\n")
    write("settings", "case-and-duplicates.ini", b"; written by hand\n[Other]\nSpeed=5\n\n[config]\nspeed = $7F\n"
                                                 b"CLOCKPOS=0x1FF\n[Config]\nMusic=1\n")
    write("settings", "cr-line-ends.ini", b"[Config]\rSpeed=-2147483648\rShowClock=-1\r")

    # Projects: a small background, thumbnail and mask.
    background = magick(["-size", "32x24", "gradient:#204080-#80c0ff", "-quality", "80"], ".jpg")
    thumbnail = magick(["-size", "8x6", "xc:#336699", "-quality", "80"], ".jpg")
    mask = [32, 24, 160, 321, 120, 152, 4]  # runs: count * 10 + layer
    defs = DEFINITIONS["bounce-and-wander"].encode("cp1252")
    write("project", "with-objects.zqp", project_file(background, thumbnail, mask, defs, (1, 50, 10, 3, 0, 60),
                                                        [b"C:\\Sounds\\bell.wav"]))
    write("project", "rain.zqp", project_file(background, b"", [32, 24, 7681], b"", (2, 80, 12, 30, 10, 50)))
    write("project", "no-tail.zqp", project_file(background, thumbnail, mask, tail=False))

    # Containers and scenes: header, project, then one picture per object.
    gif = fixture("objects", "ball.gif")
    still = fixture("objects", "alpha.png")
    two = (obj(0, "GIF", "ball.gif", Motion=2, AnimSpeed=15) + obj(1, "IMG", "alpha.png", Motion=7)).encode()
    proj = project_file(background, thumbnail, mask, two, (1, 30, 10, 2, 0, 70), [b"bell.wav"])
    names = ["ZQHeader.dat", "project.zqp", "sound0.wav", "obj0.gif", "obj1.png"]
    wav = b"RIFF" + i32(36) + b"WAVEfmt " + i32(16) + struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 8) + b"data" + i32(0)
    saver = container([header(names), proj, wav, gif, still])
    write("container", "two-objects.scr", b"MZ-program-bytes" + saver)
    write("container", "bad-name.scr", container([header(["ZQHeader.dat", "../escape.zqp"]), proj]))
    write("scene", "two-objects.scr", saver)
    snow = project_file(background, thumbnail, mask, two, (1, 40, 10, 3, 0, 80))
    write("scene", "snow.scr", container([header(names[:2] + ["x.wav", "obj0.gif", "obj1.png"]), snow, b"", gif, still]))
    # Many objects sharing little: limits that add up over the list.
    many = "".join(obj(n, "GIF", "x.gif", Motion=n % 10, AnimSpeed=20) for n in range(101)).encode()
    many_names = ["ZQHeader.dat", "project.zqp"] + ["obj%d.gif" % n for n in range(101)]
    write("scene", "many-objects.scr",
          container([header(many_names), project_file(background, b"", [32, 24, 7681], many)] +
                    [fixture("objects", "fast.gif")] * 101))


if __name__ == "__main__":
    main()
