var l = new Object();
l.onKeyDown = function () { trace("down " + Key.getCode()); };
l.onKeyUp = function () { trace("up"); };
Key.addListener(l);
trace("listening");
