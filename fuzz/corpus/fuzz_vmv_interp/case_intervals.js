var log = "";
function tick(a, b, c, d, e, f, g, h) {
  log = log + "[" + a + b + c + d + e + f + typeof g + typeof h + "]";
  clearInterval(id0);
}
var id0 = setInterval(tick, 10, 1, 2, 3, 4, 5, 6, 7, 8);
trace(id0);
var last;
for (var i = 1; i < 64; i++) { last = setInterval(function () {}, 100000); }
trace(last);
trace(setInterval(tick, 10));
clearInterval(64);
clearInterval(-1);
clearInterval(1000);
clearInterval();
trace(setInterval(tick, 10));
clearInterval(5);
clearInterval(6);
clearInterval(7);
trace(setInterval(undefined, 10));
trace(setInterval());
var obj = {n: 0, m: function (x, y) {
  this.n++;
  log = log + "m" + x + typeof y + this.n;
  if (this.n == 2) clearInterval(mid);
}};
trace(setInterval(obj, "nothing", 10));
var mid = setInterval(obj, "m", 10, "!");
trace(mid);
function noInterval() { log = log + "n"; clearInterval(nid); }
var nid = setInterval(noInterval);
trace(nid);
