"""tour_content.py - what the demo tour's pictures claim, and how to read it
off their pixels: the tour waits on these readings before it takes a
picture, and check_tour.py judges the pictures with them afterwards.
"""

import numpy as np

from harness import count_blobs, runs

# Captions of the pictures whose claims can be read off their pixels; the
# tour and the check find the pictures by them.
BURST = "an exploding shot bursts into a cloud of shots"
ROW = "the row of targets, the nearest straight ahead"
PLAIN_SHOT = "a plain shot: the nearest target is gone, debris on the floor"
STREAM = "the turret's shots stream past toward the row"
ARRIVE = "the turret's shots arrive: the row is gone"
ROW_GONE = "debris where the targets stood"

# The tour plays with the real assets: shots are orange (projectile.jpg);
# targets, the wall, the big box and the debris brick red (brick.jpg); the
# floor is grey and the sky black.  Every picture is the full screen, and
# all but the burst's (looking up into the sky, read only for its shots)
# are taken looking level, so the horizon is the middle row.
WIDTH = 2600
HEIGHT = 1550
HORIZON = HEIGHT // 2

# Shot-coloured pixels that make the turret's shots in view.  Without its
# stream a picture shows at most some 300 (yellow flecks of the turret's
# and the monster box's textures, the burst's last shots far off); with it,
# the row's view shows 6000 and more.
SHOTS_SEEN = 1000
# Separate shot-coloured specks that make the burst's cloud, in the view of
# the sky where it bursts: before the burst that view shows only the shot
# just fired, one speck; the cloud shows 20 to 100 for most of a second.
BURST_SPECKS = 15
# Brick-red pixels of debris on the floor, where there were none before the
# first shot: the pieces of the nearest target, some 100 units off, show
# about 300 to 600; the whole row's, seen side-on, 18000 and more.
ONE_TARGET_DEBRIS = 150
ROW_DEBRIS = 5000

# Rows just above the horizon that every target of the row crosses (its
# head spans the eye's height) and no piece of debris at rest reaches: in
# a level view the columns where anything is drawn there hold the row, the
# wall and the blocks.
STANDING_ROWS = slice(HORIZON - 30, HORIZON - 9)
# Groups of columns narrower than this are specks (a piece of debris in
# flight), not a target; gaps this narrow part nothing.
STANDING_MIN_WIDTH = 20
STANDING_MAX_GAP = 3
# Of the row's silhouette seen end-on, the nearest target alone covers a
# small part (some 0.1 of its width), the whole row all of it.
ONE_TARGET_SHARE = 0.5
# The row is gone when less than this share of its brick is left across
# the horizon; the nearest target alone takes a fifth of it at most.
ROW_LEFT = 0.25


def where(first, pixels, rest):
    """first(pixels) and rest(r, g, b) in one mask; rest, which needs wider
    integers, is worked out only where first holds (few pixels)."""
    mask = first(pixels)
    r, g, b = pixels[mask].astype(np.int16).T
    mask[mask] = rest(r, g, b)
    return mask


def shot_mask(pixels):
    return where(lambda p: p[..., 0] >= 195, pixels,
                 lambda r, g, b: (5 * b <= r) & (100 * g >= 28 * r))


def brick_mask(pixels):
    # Some blue, which the shots' darker texels lack.
    return where(warm_mask, pixels,
                 lambda r, g, b: ((r >= 70) & (r <= 190) & (r - g >= 35) & (g >= b) &
                                  (r - b >= 50) & (6 * b >= r)))


def drawn_mask(pixels):
    """Anything but the black sky: above the horizon, only objects.  A shot
    in front of a target hides it but leaves the column drawn."""
    return pixels.max(axis=2) > 8


def shot_pixels(pixels):
    return int(shot_mask(pixels).sum())


def standing_columns(pixels):
    """Columns where something stands across the horizon."""
    return drawn_mask(pixels[STANDING_ROWS]).any(axis=0)


def groups(columns):
    """(start, end) of the groups of columns wide enough to count."""
    return [(start, end) for start, end in runs(columns, STANDING_MAX_GAP)
            if end - start >= STANDING_MIN_WIDTH]


def emptied(before, after):
    """Between two pictures of one view: for each group of columns where
    something stood and nothing does any more, the share of the silhouette
    it was part of; and how many groups newly have something standing."""
    was, now = standing_columns(before), standing_columns(after)
    silhouettes = groups(was)
    shares = [(end - start) / next(e - s for s, e in silhouettes if s <= start and end <= e)
              for start, end in groups(was & ~now)]
    return shares, len(groups(now & ~was))


def one_target_fewer(before, after):
    """The row seen end-on, its nearest target straight ahead: that target
    gone shortens the row's silhouette by a small part, and nothing else
    changes; the whole row gone (the turret's work) takes all of it."""
    shares, new = emptied(before, after)
    return len(shares) == 1 and shares[0] < ONE_TARGET_SHARE and new == 0


def row_gone(before, after):
    """The row seen end-on, its nearest target straight ahead in before:
    in after, little of the brick is left across the horizon where its
    silhouette was (the turret's shots streaming in there are no brick)."""
    silhouette = next(((start, end) for start, end in groups(standing_columns(before))
                       if start <= WIDTH // 2 < end), None)
    if silhouette is None:
        return False
    columns = slice(*silhouette)
    was = brick_mask(before[STANDING_ROWS, columns]).sum()
    return brick_mask(after[STANDING_ROWS, columns]).sum() < ROW_LEFT * was


def warm_mask(pixels):
    """Red over blue: bricks, mortar, shots.  The floor's greys and the
    sky are blue-grey or black."""
    return pixels[..., 0] > pixels[..., 2]


def debris_pixels(pixels):
    """Brick-red pixels on the floor: pieces of struck targets.  Below the
    horizon, whatever goes on down from it unbroken is the lower part of
    something standing across it (a target, the wall, a block), not debris."""
    below = pixels[HORIZON:]
    standing_part = np.logical_and.accumulate(warm_mask(below), axis=0)
    return int((brick_mask(below) & ~standing_part).sum())


def shot_specks(pixels):
    """Separate groups of shot-coloured pixels: shots, as far as they do
    not overlap on the screen."""
    return count_blobs(shot_mask(pixels))
