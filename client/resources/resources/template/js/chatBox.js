// The chat history page: the program calls the functions below with string
// arguments (each a JSON literal); clicks go back to the program through the
// object "myGUIObject", which it publishes before these scripts run.
//
// Entries are plain divs in #chatBox. Messages of the signed-in user stand
// on the right in a narrow window and on the left in a wide one; an entry
// takes the current side when it is inserted, and the whole list is walked
// only when the page loads and when the width crosses the line.
//
// The width is measured once per turn of the program's event loop, not per
// entry: reading it lays the whole page out, and a burst of thousands of
// entries measured one by one took minutes. An entry takes the side last
// measured; a width that changed meanwhile (the window resized, a scroll
// bar came) is found by the check that follows the turn.

var chatWideLine = 1000;
var chatWide = null;  // null until the first walk
var chatViewport = -1;  // the viewport's width at the last measurement
var chatCheckDue = false;

function chatBox() {
  return document.getElementById("chatBox");
}

function chatBridge() {
  return (typeof myGUIObject !== "undefined" && myGUIObject) ? myGUIObject : null;
}

function chatIsWide() {
  chatViewport = window.innerWidth;
  return $(document.body).outerWidth() > chatWideLine;
}

// Puts one subtree on the side the current width asks for.
function chatApplySide(root, wide) {
  var $root = $(root);
  var $roles = $root.filter(".roleB").add($root.find(".roleB"));
  var $texts = $root.filter(".chatText").add($root.find(".chatText"));
  if (wide) {
    $roles.removeClass("chatFr");
    $texts.removeClass("arrow-right").addClass("arrow-left");
  } else {
    $roles.addClass("chatFr");
    $texts.removeClass("arrow-left").addClass("arrow-right");
  }
}

function chatCheckWidth() {
  chatCheckDue = false;
  var wide = chatIsWide();
  if (wide !== chatWide) reCountSize();
}

// The whole list: on load, on a resize that crosses the line, and when an
// element is given, for that new entry alone.
function reCountSize(element) {
  if (element && chatWide !== null && window.innerWidth === chatViewport) {
    chatApplySide(element, chatWide);
    if (!chatCheckDue) {
      chatCheckDue = true;
      window.setTimeout(chatCheckWidth, 0);
    }
    return;
  }
  var wide = chatIsWide();
  if (element && chatWide === wide) {
    chatApplySide(element, wide);
    return;
  }
  chatWide = wide;
  chatApplySide(chatBox(), wide);
}

function createMsgEle(id, html) {
  var div = document.createElement("div");
  div.id = id;
  div.className = "Message";
  div.innerHTML = html;
  return div;
}

function createMsgTimeEle(id, html) {
  var div = document.createElement("div");
  div.id = id;
  div.className = "Message Time";
  div.innerHTML = html;
  return div;
}

function InsertMsg(id, html) {
  var div = createMsgEle(id, html);
  chatBox().appendChild(div);
  reCountSize(div);
}

function InsertTimeMsg(id, html) {
  var div = createMsgTimeEle(id, html);
  chatBox().appendChild(div);
  reCountSize(div);
}

function PreInsertMsg(id, html) {
  var div = createMsgEle(id, html);
  var box = chatBox();
  box.insertBefore(div, box.firstChild);
  reCountSize(div);
}

function PreInsertTimeMsg(id, html) {
  var div = createMsgTimeEle(id, html);
  var box = chatBox();
  box.insertBefore(div, box.firstChild);
  reCountSize(div);
}

function setMsg(id, html) {
  var el = document.getElementById(id);
  if (!el) return;
  el.innerHTML = html;
  reCountSize(el);
}

function setErrorMsg(id, html) {
  setMsg(id, html);
}

function chatIsTimeLine(el) {
  return el && el.className === "Message Time";
}

function RemoveMsg(id) {
  var el = document.getElementById(id);
  if (!el) return;
  var prev = el.previousElementSibling;
  var next = el.nextElementSibling;
  if (chatIsTimeLine(prev) && chatIsTimeLine(next)) prev.parentNode.removeChild(prev);
  el.parentNode.removeChild(el);
}

function ClearMsg() {
  var box = chatBox();
  while (box.firstChild) box.removeChild(box.firstChild);
}

function IsExist(id) {
  return document.getElementById(id) !== null;
}

function ReplaceImagePath(id, url) {
  var el = document.getElementById(id);
  if (el) el.setAttribute("src", url);
}

function reSetUserHead(userId, url) {
  var list = document.getElementsByClassName("cu_" + userId);
  for (var i = 0; i < list.length; ++i) list[i].setAttribute("src", url);
}

function ShowChatMode() {
  $(".chatCheck").show();
}

function HideChatMode() {
  $(".chatCheck").hide();
}

// --- clicks, forwarded to the program ---------------------------------------

function ImagePreview(el) {
  var b = chatBridge();
  if (b && el) b.previewImg(el.getAttribute("src") || "");
}

function ResendMsg(el) {
  var b = chatBridge();
  if (b && el) b.resendMsg(el.getAttribute("msgId") || "");
}

function ReloadPicture(el) {
  var b = chatBridge();
  if (b && el) b.reloadPicture(el.getAttribute("pic") || "");
}

function UserCardPreview(el) {
  var b = chatBridge();
  if (b && el) b.previewUserCard(el.getAttribute("UID") || "");
}

function InsertModeChatMessage() {
  var b = chatBridge();
  if (b) b.insertModeMessage();
}

function openUrl(url) {
  var b = chatBridge();
  if (b) b.openUrl(String(url));
}

// Bound at once (the script stands after nothing it needs): the click on
// "view more" and the width line, then the first walk once the page is ready.
function chatBindPage() {
  var more = document.getElementById("chatMore");
  if (more && !more.chatBound) {
    more.chatBound = true;
    more.addEventListener("click", function (ev) {
      ev.preventDefault();
      InsertModeChatMessage();
    });
  }
  reCountSize();
}

window.addEventListener("resize", function () {
  if (chatIsWide() !== chatWide) reCountSize();
});
document.addEventListener("DOMContentLoaded", chatBindPage);
if (document.readyState !== "loading") chatBindPage();
