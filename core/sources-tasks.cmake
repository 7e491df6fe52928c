# Sources of the tasks units.
