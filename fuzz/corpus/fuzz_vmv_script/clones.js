createEmptyMovieClip("e", 16400);
e.duplicateMovieClip("e2", 16401);
trace(typeof e2 + " " + e2._totalframes + " " + e2.getDepth());
c.duplicateMovieClip("c2", 16402);
trace(typeof c2 + " " + c2._x);
e2.duplicateMovieClip("e4", 16404);
e.removeMovieClip();
trace(typeof e + " " + typeof e2);
