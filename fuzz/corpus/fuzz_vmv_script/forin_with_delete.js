function P() { this.a = 1; this.b = 2; }
P.prototype.shared = 3;
var p = new P();
var names = "";
for (var k in p) { names = names + k + ","; }
trace(names);
var first = "";
for (k in p) { first = k; break; }
trace(first);
function find(o) { for (var n in o) { if (n == "a") return "found"; } return "none"; }
trace(find(p));
var o = {x: 5};
with (o) { trace(x); }
with (undefined) { trace("skipped"); }
delete o.x;
trace(typeof o.x);
var gone = 1;
delete gone;
trace(typeof gone);
trace("end");
