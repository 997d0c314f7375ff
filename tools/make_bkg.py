#!/usr/bin/env python3
"""Draws the sky pictures of dat/gfx/bkg/ (the background scripts of dat/bkg/
place them):

    galaxy_spiral.png, galaxy_tilted.png   spiral galaxies, 512 x 512
    galaxy_edge.png                        an edge-on disc with its dust lane, 512 x 256
    galaxy_elliptical.png                  a smooth elliptical galaxy, 256 x 256
    nebula_violet.webp, nebula_teal.webp,
    nebula_ember.webp                      emission nebulae, 1024 x 1024
    cloud.png                              a tiling haze mask (alpha only), 512 x 512
    star.png, star_red.png                 a system's sun and a red dwarf companion
    star_point.png                         a distant bright star, tinted by the scripts

Every picture is meant to be drawn at its own size or smaller, so nothing is
magnified on screen; all of them fade to nothing at their edges. Colours are
full strength and the brightness is in the alpha channel, so they blend over
black space. Everything is made from seeded noise, so the same files come out
on every run. Needs python3 with python3-pil and python3-numpy.
"""
import os

import numpy as np
from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dat", "gfx", "bkg")


def spectral_noise(n, beta, rng, m=None):
    """Periodic noise of n x m pixels with a 1/f^beta spectrum, scaled to 0..1."""
    m = m or n
    ky = np.fft.fftfreq(n)[:, None]
    kx = np.fft.fftfreq(m)[None, :]
    k = np.sqrt(kx * kx + ky * ky)
    k[0, 0] = 1.0
    amp = k ** (-beta)
    amp[0, 0] = 0.0
    phase = rng.uniform(0, 2 * np.pi, (n, m))
    f = np.real(np.fft.ifft2(amp * np.exp(1j * phase)))
    f -= f.min()
    return f / f.max()


def smoothstep(a, b, x):
    t = np.clip((x - a) / (b - a), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def save(rgb, alpha, name, **kw):
    """rgb: h x w x 3 in 0..1 (full-strength colour), alpha: h x w in 0..1."""
    a = np.clip(alpha, 0, 1)
    # The outermost pixels are clear, so a picture never shows a hard edge.
    a[0, :] = a[-1, :] = 0
    a[:, 0] = a[:, -1] = 0
    px = np.dstack([np.clip(rgb, 0, 1), a])
    img = Image.fromarray((px * 255 + 0.5).astype(np.uint8), "RGBA")
    path = os.path.join(OUT, name)
    if name.endswith(".webp"):
        img.save(path, "WEBP", quality=kw.get("quality", 88), method=6, alpha_quality=100)
    else:
        img.save(path, optimize=True)


def grid(w, h):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    return (x - (w - 1) / 2) / (min(w, h) / 2), (y - (h - 1) / 2) / (min(w, h) / 2)


def tint(weights):
    """Mixes colours by weights: [(weight array, (r, g, b)), ...] -> colour, total."""
    tot = sum(w for w, _ in weights) + 1e-9
    rgb = sum(w[..., None] * np.array(c) for w, c in weights) / tot[..., None]
    return rgb, tot


def spiral(name, size, incl, rot, arms, pitch, seed, arm_col, core_col):
    rng = np.random.default_rng(seed)
    x, y = grid(size, size)
    c, s = np.cos(rot), np.sin(rot)
    u, v = c * x + s * y, (-s * x + c * y) / np.cos(incl)
    r = np.sqrt(u * u + v * v) + 1e-6
    th = np.arctan2(v, u)
    clump = spectral_noise(size, 1.3, rng)
    fine = spectral_noise(size, 0.9, rng)
    wind = th - np.log(r) / np.tan(pitch)
    arm = (0.5 + 0.5 * np.cos(arms * wind)) ** 3
    lane = (0.5 + 0.5 * np.cos(arms * wind + 0.9)) ** 8
    disc = np.exp(-r / 0.3) * smoothstep(0.98, 0.6, r)
    arms_l = disc * arm * (0.5 + 0.9 * clump) * smoothstep(0.04, 0.2, r)
    bulge = np.exp(-((r / 0.07) ** 0.9)) * 1.6 + 0.25 * np.exp(-r / 0.12)
    # Star-forming knots: bright specks along the arms.
    knots = (fine > 0.78) * arm * disc * 2.2 * smoothstep(0.1, 0.3, r)
    dust = 1 - 0.75 * lane * smoothstep(0.05, 0.15, r) * smoothstep(0.8, 0.3, r)
    haze = disc * 0.35
    rgb, tot = tint([(bulge, core_col), (arms_l + haze, arm_col), (knots, (1.0, 0.62, 0.78))])
    save(rgb, tot * dust * 1.15, name)


def edge_on(name, w, h, seed):
    rng = np.random.default_rng(seed)
    x, y = grid(w, h)
    x = x * (h / w)
    n = spectral_noise(h, 1.2, rng, w)
    disc = np.exp(-np.abs(x) / 0.32) * np.exp(-(y / 0.16) ** 2) * smoothstep(0.98, 0.7, np.abs(x))
    bulge = np.exp(-np.sqrt((x / 0.9) ** 2 + (y / 0.5) ** 2) / 0.07)
    lane = 1 - 0.85 * np.exp(-((y - 0.02) / 0.04) ** 2) * smoothstep(0.95, 0.2, np.abs(x)) * (0.7 + 0.3 * n)
    rgb, tot = tint([(bulge * 1.4, (1.0, 0.88, 0.68)), (disc * (0.7 + 0.5 * n), (0.78, 0.85, 1.0))])
    save(rgb, tot * lane * 1.3, name)


def elliptical(name, size, seed):
    rng = np.random.default_rng(seed)
    x, y = grid(size, size)
    c, s = np.cos(0.5), np.sin(0.5)
    u, v = c * x + s * y, (-s * x + c * y) / 0.68
    r = np.sqrt(u * u + v * v)
    n = spectral_noise(size, 1.6, rng)
    light = (1 - np.exp(-0.3 * np.exp(-7.67 * ((r / 0.25) ** 0.25 - 1)))) * smoothstep(0.98, 0.6, r) * (0.92 + 0.16 * n)
    rgb = np.broadcast_to(np.array((1.0, 0.86, 0.66)), (size, size, 3)).copy()
    rgb += (smoothstep(0.3, 0.0, r) * 0.15)[..., None]
    save(rgb, light * 0.9, name)


def nebula(name, size, seed, c1, c2, c3):
    rng = np.random.default_rng(seed)
    x, y = grid(size, size)
    big = spectral_noise(size, 2.2, rng)
    mid = spectral_noise(size, 1.7, rng)
    ridge = 1 - np.abs(2 * spectral_noise(size, 1.9, rng) - 1)
    mix = spectral_noise(size, 2.0, rng)
    dustn = spectral_noise(size, 1.8, rng)
    # A ragged outline: the radius is pushed in and out by the large noise.
    r = np.sqrt(x * x + y * y) + 0.45 * (big - 0.5)
    # The noise may push the outline out to the border: a round fade keeps the
    # picture's edges clear whatever the noise did, without a straight edge.
    env = smoothstep(0.95, 0.3, r) * smoothstep(1.0, 0.2, np.sqrt(x * x + y * y) + 0.3 * (mid - 0.5))
    gas = env * (0.35 * big + 0.45 * mid) ** 1.6
    fil = env * ridge ** 9 * (0.4 + mid)
    dust = 1 - 0.8 * smoothstep(0.55, 0.75, dustn) * env
    bright = (gas * 1.7 + fil * 1.1) * dust
    rgb, _ = tint([(1 - mix, c1), (mix, c2), (fil * 2.0, c3)])
    # Young stars lit inside the cloud.
    stars = np.zeros((size, size))
    for _ in range(70):
        sx, sy = rng.integers(8, size - 8, 2)
        if env[sy, sx] < 0.2:
            continue
        sig = rng.uniform(0.6, 1.4)
        yy, xx = np.mgrid[-7:8, -7:8]
        stars[sy - 7:sy + 8, sx - 7:sx + 8] += np.exp(-(xx * xx + yy * yy) / (2 * sig * sig)) * rng.uniform(0.5, 1)
    rgb = rgb * (1 - np.clip(stars, 0, 1))[..., None] + np.clip(stars, 0, 1)[..., None]
    save(rgb, np.maximum(bright * 0.85, stars), name)


def cloud(name, size, seed):
    # Tiles seamlessly: the haze shader repeats it across the screen.
    rng = np.random.default_rng(seed)
    a = spectral_noise(size, 1.8, rng)
    b = 1 - np.abs(2 * spectral_noise(size, 1.7, rng) - 1)
    m = smoothstep(0.35, 0.85, 0.6 * a + 0.4 * b ** 3)
    img = Image.fromarray((np.dstack([np.ones((size, size, 3)), m]) * 255 + 0.5).astype(np.uint8), "RGBA")
    img.save(os.path.join(OUT, name), optimize=True)


def sun(name, size, core, glow, core_r):
    x, y = grid(size, size)
    r = np.sqrt(x * x + y * y)
    disc = smoothstep(core_r + 0.02, core_r - 0.02, r)
    corona = np.exp(-(r - core_r).clip(0) / 0.09) * 0.85 + np.exp(-(r - core_r).clip(0) / 0.3) * 0.3
    corona *= smoothstep(1.0, 0.7, r)
    spikes = (np.exp(-np.abs(y) / 0.012) + np.exp(-np.abs(x) / 0.012)) * np.exp(-r / 0.35) * 0.35
    rgb, _ = tint([(disc * 4 + 1e-3, core), (corona + spikes, glow)])
    save(rgb, disc + corona + spikes, name)


def point_star(name, size):
    x, y = grid(size, size)
    px = x * size / 2
    py = y * size / 2
    r = np.sqrt(px * px + py * py)
    core = np.exp(-(r / 1.6) ** 2)
    halo = 0.35 * np.exp(-r / 4.0)
    spikes = 0.5 * (np.exp(-np.abs(py) / 0.7) * np.exp(-np.abs(px) / 7) + np.exp(-np.abs(px) / 0.7) * np.exp(-np.abs(py) / 7))
    fade = smoothstep(size / 2, size / 2 - 6, r)
    save(np.ones((size, size, 3)), (core + halo + spikes) * fade, name)


def main(only=None):
    os.makedirs(OUT, exist_ok=True)
    for old in ("galaxy.png",):
        p = os.path.join(OUT, old)
        if os.path.exists(p):
            os.remove(p)
    spiral("galaxy_spiral.png", 512, 0.35, 0.4, 2, 0.42, 3, (0.72, 0.82, 1.0), (1.0, 0.92, 0.74))
    spiral("galaxy_tilted.png", 512, 1.05, -0.6, 2, 0.3, 5, (0.8, 0.84, 1.0), (1.0, 0.86, 0.66))
    edge_on("galaxy_edge.png", 512, 256, 7)
    elliptical("galaxy_elliptical.png", 256, 9)
    nebula("nebula_violet.webp", 1024, 21, (0.62, 0.3, 0.95), (0.95, 0.35, 0.62), (0.9, 0.8, 1.0))
    nebula("nebula_teal.webp", 1024, 22, (0.2, 0.7, 0.85), (0.35, 0.45, 1.0), (0.8, 1.0, 0.95))
    nebula("nebula_ember.webp", 1024, 23, (0.95, 0.35, 0.25), (1.0, 0.65, 0.3), (1.0, 0.9, 0.7))
    cloud("cloud.png", 512, 11)
    sun("star.png", 256, (1.0, 1.0, 0.97), (1.0, 0.86, 0.6), 0.1)
    sun("star_red.png", 128, (1.0, 0.85, 0.7), (1.0, 0.45, 0.25), 0.12)
    point_star("star_point.png", 48)


if __name__ == "__main__":
    main()
