# Sources of the lookups units.
