function dbl(x) { return x * 2; }
var u;
trace(typeof u.m(1, 2, 3));
function f(a, b, c) { return this.tag + ":" + a + "," + b + "," + c; }
var o = {tag: "o"};
trace(f.apply(o, [1, 2, 3]));
trace(f.call(o, 1, 2));
function g() { return typeof this; }
trace(g.call());
trace(f.apply(o));
function Car(n) { this.n = n; }
Car.prototype.name = function () { return "car " + this.n; };
Car.prototype.describe = function () { return this.name() + "!"; };
Car.prototype.twice = function () { return this.describe() + this.describe(); };
var c = new Car(3);
trace(c.describe());
trace(c.twice());
var arr = [{k: 1}, {k: 2}, {k: 3}];
var p = arr.pop();
trace(p.k);
trace(arr.shift().k);
trace(arr.length);
trace(arr[0].k);
var e = [];
trace(typeof e.pop());
trace(typeof e.shift());
