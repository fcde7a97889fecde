#!/usr/bin/env python3
"""Usage: make-largest-saver.py OUT.scr [SIDE]   (SIDE: the background's side,
default 8192; smaller values give a quick run of the same shape).

Writes the largest saver file the readers accept, to measure the memory of
rendering it (scripts/measure-render-memory.sh):
  - a background of 64 Mpixels (8192 x 8192, the most pixels a picture may
    have), with an area mask of the same size that puts every pixel on a wave;
  - all eight wave layers on, and rain at its largest count;
  - 101 objects (the most a list holds): animated GIFs and still PNGs whose
    pictures together ask for more than the object picture budget, so the
    budget is filled and the last pictures are refused."""
import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"
OBJECTS = 101


def seeds_module():
    spec = importlib.util.spec_from_file_location("make_seeds", os.path.join(HERE, "..", "fuzz", "make-seeds.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def magick(tmp, args, name):
    out = os.path.join(tmp, name)
    subprocess.run([CONVERT] + args + [out], check=True)
    with open(out, "rb") as f:
        return f.read()


def main():
    args = sys.argv[1:]
    if "--help" in args or "-h" in args:
        print(__doc__.strip())
        return
    problem = None
    if not args or len(args) > 2:
        problem = "OUT.scr is missing" if not args else "too many arguments"
    elif args[0].startswith("-"):
        problem = "unknown option " + args[0]
    elif len(args) == 2 and not args[1].isdigit():
        problem = "SIDE must be a whole number, not " + args[1]
    if problem:
        print("make-largest-saver.py: %s\nUsage: make-largest-saver.py OUT.scr [SIDE]" % problem, file=sys.stderr)
        sys.exit(2)
    out_path = sys.argv[1]
    side = int(sys.argv[2]) if len(sys.argv) == 3 else 8192
    s = seeds_module()
    with tempfile.TemporaryDirectory() as tmp:
        background = magick(tmp, ["-size", "%dx%d" % (side, side), "gradient:#103060-#a0d0ff",
                                  "-sampling-factor", "4:2:0", "-quality", "85"], "bg.jpg")
        thumbnail = magick(tmp, ["-size", "80x80", "xc:#336699", "-quality", "80"], "thumb.jpg")
        # Objects: a 3-frame 800 x 800 GIF and a 1600 x 1600 PNG with alpha.
        gif = magick(tmp, ["-size", "800x800", "xc:red", "xc:green", "xc:blue", "-set", "delay", "5",
                           "-loop", "0"], "obj.gif")
        png = magick(tmp, ["-size", "1600x1600", "radial-gradient:#ffcc00ff-#ff000000"], "obj.png")
    # Every row: two runs, on wave layers 1 and 2 (count x 10 + layer).
    half = side // 2
    mask = [side, side] + [half * 10 + 1, (side - half) * 10 + 2] * side
    waves = [(5 + i, 10 + i, 15, 1 + i % 4) for i in range(8)]
    definitions = "".join(
        s.obj(n, "GIF" if n % 2 else "IMG", "obj%d.%s" % (n, "gif" if n % 2 else "png"), Motion=n % 10,
              MotionSpeed=10 + n, PosLeftType=4, PosTopType=4, DirFlip=1, AnimSpeed=20, Transparent=1)
        for n in range(OBJECTS)).encode("cp1252")
    project = s.project_file(background, thumbnail, mask, definitions, (2, 1000, 12, 30, 10, 50))
    # Replace the four tail waves and the first four by all-on layers.
    project = project.replace(s.wave() + s.wave(amplitude=20, direction=2) + s.wave(on=0) +
                              s.wave(reflection=1, jitter=3),
                              b"".join(s.wave(amplitude=a, frequency=f, speed=v, direction=d) for a, f, v, d in waves[:4]), 1)
    tail = s.i32(2) + s.wave(amplitude=3) + s.wave(amplitude=9, direction=3)
    assert project.endswith(tail)
    project = project[:-len(tail)] + s.i32(4) + b"".join(
        s.wave(amplitude=a, frequency=f, speed=v, direction=d) for a, f, v, d in waves[4:])
    names = ["ZQHeader.dat", "project.zqp"] + ["obj%d.%s" % (n, "gif" if n % 2 else "png") for n in range(OBJECTS)]
    pictures = [gif if n % 2 else png for n in range(OBJECTS)]
    with open(out_path, "wb") as f:
        f.write(s.container([s.header(names), project] + pictures))


if __name__ == "__main__":
    main()
