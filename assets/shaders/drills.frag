# The drills renderer: how faceted drills catch the light and glint.
# One "name value" pair per line; every parameter must be given once.

# brightness of a facet turned away from the light, and what facing it adds
ambient 0.58
diffuse 0.42
# the flat top of a drill, as a share of its half width
table 0.46
# tilt of the side facets
bevel 0.9
# the reflection of the light on the facets
highlight 0.5
shininess 28
# one drill in this many glints at all, each every few seconds for a moment
sparkle_share 0.06
sparkle_period 2.8
sparkle_length 0.45
# span of a glint's star, in cells
star_size 2.0
