trace("a\nb");
var s = "tab\there";
