trace(_level0.log);
