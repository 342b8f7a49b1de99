var b = new Array(1, 2, 3);
trace(b + " " + b.length + " " + b[0]);
var b1 = new Array("x");
trace(b1.length + " " + b1[0]);
trace(new Array(4).length);
trace(new array(2).length);
trace(new _global.Array(5, 6).join("-"));
var o = new Object();
trace(typeof o);
o.k = 1;
trace(o.k);
var d = new Date(2001, 1, 3, 4, 5, 6, 7);
trace(typeof d);
trace(d.getFullYear() + " " + d.getMonth() + " " + d.getDate() + " " + d.getHours() + " " + d.getMinutes());
var tf = new TextFormat("Body", 12, 255, true, true, true, "center");
trace(tf.font + " " + tf.size + " " + tf.color + " " + tf.align);
var tf2 = new TextFormat();
// Fields not given read as nothing.
trace(typeof tf2.font + " " + tf2.size + " " + tf2.color + " " + tf2.align);
var col = new Color(c);
col.setRGB(65280);
trace(col.getRGB());
trace(typeof new XML("<a/>"));
trace(typeof new LoadVars().load);
trace(typeof new MovieClip());
trace(typeof new Sound().start);
var m = new Missing(1, 2, 3);
trace(typeof m);
function K(v) { this.v = v; return 5; }
K.prototype.hello = function () { return "hi " + this.v; };
var k = new K(9);
trace(typeof k + " " + k.v + " " + k.hello());
var names = "";
for (var n in k) { names = names + n + ","; }
trace(names);
var arg = new K();
trace(typeof arg.v);
