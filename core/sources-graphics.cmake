# Sources of the graphics units.
