#!/usr/bin/env python3
"""Writes a deterministic SRT film for the benchmarks: N lines over about 90 minutes.

Lines last 2 to 4 s with gaps between them; most have two rows of 25 to 40 characters of ordinary
words, some one row, a few are Greek. The same arguments always give the same bytes.

    make_film.py [--lines N] [--seed S] OUTPUT.srt
"""
import argparse
import random

WORDS = (
    "the of and to in is you that it he was for on are as with his they at be this have from or one had "
    "by word but not what all were we when your can said there use an each which she do how their if "
    "will up other about out many then them these so some her would make like him into time has look "
    "two more write go see number no way could people my than first water been call who oil its now "
    "find long down day did get come made may part over new sound take only little work know place "
    "year live me back give most very after thing our just name good sentence man think say great where "
    "help through much before line right too mean old any same tell boy follow came want show also "
    "around form three small set put end does another well large must big even such because turn here "
    "why ask went men read need land different home us move try kind hand picture again change off "
    "play spell air away animal house point page letter mother answer found study still learn should"
).split()
GREEK = (
    "και το να του η της με που για την από στο είναι θα δεν τα σε ένα στην οι μου αυτό πολύ όταν "
    "καλά ξέρω τώρα εδώ εκεί σπίτι νύχτα μέρα θάλασσα ήλιος δρόμος φίλε πάμε έλα ναι όχι ποτέ πάντα"
).split()

FILM_MS = 90 * 60 * 1000


def row(rng, words, low, high):
    target = rng.randint(low, high)
    text = rng.choice(words).capitalize()
    while len(text) < target:
        word = rng.choice(words)
        if len(text) + 1 + len(word) > high:
            break
        text += " " + word
    return text + rng.choice((".", ",", "", "?", "!", ""))


def timestamp(ms):
    h, ms = divmod(ms, 3600000)
    m, ms = divmod(ms, 60000)
    s, ms = divmod(ms, 1000)
    return "%02d:%02d:%02d,%03d" % (h, m, s, ms)


def film(lines, seed):
    rng = random.Random(seed)
    slot = FILM_MS // max(lines, 1)  # each line gets an equal share of the film
    out = []
    for i in range(lines):
        duration = rng.randint(2000, min(4000, max(2000, slot - 100)))
        start = i * slot + rng.randint(0, max(0, slot - duration - 50))
        words = GREEK if rng.random() < 0.04 else WORDS
        rows = [row(rng, words, 25, 40)]
        if rng.random() < 0.8:
            rows.append(row(rng, words, 25, 40))
        out.append("%d\r\n%s --> %s\r\n%s\r\n\r\n" %
                   (i + 1, timestamp(start), timestamp(start + duration), "\r\n".join(rows)))
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--lines", type=int, default=1500)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    with open(args.output, "w", encoding="utf-8", newline="") as f:
        f.write(film(args.lines, args.seed))


if __name__ == "__main__":
    main()
