var o = {x: 1, x: 2, y: 3};
trace(o.x);
function args(a, b, c) { return typeof a + " " + typeof b + " " + typeof c; }
trace(args(1, "s"));
trace(args(1, 2, 3, 4, 5));
function C(v) { this.v = v; return 99; }
var k = new C(5);
trace(typeof k);
trace(k.v);
var m = new Missing(1, 2);
trace(typeof m);
function outer(x) { function inner() { return x * 2; } return inner(); }
trace(outer(21));
function loop(n) { return loop(n + 1); }
trace(loop(0));
trace("after");
