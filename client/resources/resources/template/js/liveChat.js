// The chat history of a live room. The program calls the functions below
// with string arguments (each a JSON literal); clicks go back to it through
// the object "myGUIObject", published before these scripts run.
//
// Every message is one div of class "Message" in #chat_box whose id is the
// message id. Fragments come from the program's builders, already escaped;
// the page itself only marks mentions, and only in text nodes.

function chatBox() {
  return document.getElementById("chat_box");
}

function chatBridge() {
  return (typeof myGUIObject !== "undefined" && myGUIObject) ? myGUIObject : null;
}

// "(@name@)" in the text of a message body becomes a highlighted name. Walks
// the text nodes of the body only: a mention inside an attribute, a tag or a
// sender's name stays as it is, and the name goes in as text.
var mentionPattern = /\(@(.+?)@\)/g;

function markMentions(root) {
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null, false);
  var nodes = [];
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeValue.indexOf("(@") >= 0) nodes.push(n);
  }
  for (var i = 0; i < nodes.length; ++i) {
    var node = nodes[i];
    var text = node.nodeValue;
    var frag = document.createDocumentFragment();
    var last = 0;
    var m;
    mentionPattern.lastIndex = 0;
    while ((m = mentionPattern.exec(text)) !== null) {
      if (m.index > last) frag.appendChild(document.createTextNode(text.substring(last, m.index)));
      var span = document.createElement("span");
      span.className = "at_name";
      span.textContent = "@" + m[1];
      frag.appendChild(span);
      last = m.index + m[0].length;
    }
    if (last === 0) continue;
    if (last < text.length) frag.appendChild(document.createTextNode(text.substring(last)));
    node.parentNode.replaceChild(frag, node);
  }
}

function InsertMsg(nID, strHtml) {
  var div = document.createElement("div");
  div.id = String(nID);
  div.className = "Message";
  div.innerHTML = strHtml;
  var bodies = div.querySelectorAll(".chat_text, .chat_text_other");
  for (var i = 0; i < bodies.length; ++i) markMentions(bodies[i]);
  chatBox().appendChild(div);
}

function ClearMsg() {
  var box = chatBox();
  while (box.firstChild) box.removeChild(box.firstChild);
}

// Keeps the newest `limit` messages (100 without one); answers the ids of the
// removed ones, comma separated.
function clearMessage(limit) {
  var keep = parseInt(limit, 10);
  if (isNaN(keep) || keep < 0) keep = 100;
  var box = chatBox();
  var removed = [];
  while (box.children.length > keep) {
    var first = box.children[0];
    removed.push(first.id);
    box.removeChild(first);
  }
  return removed.join(",");
}

function messageCount() {
  return chatBox().children.length;
}

function scrollByMsgId(msgId) {
  var el = document.getElementById(String(msgId));
  if (!el || el.parentNode !== chatBox()) return false;
  el.scrollIntoView(true);
  $(el).addClass("located");
  setTimeout(function () { $(el).removeClass("located"); }, 1500);
  return true;
}

function setErrorImage(nID, strHtml) {
  var img = document.getElementById(String(nID));
  if (!img) return;
  var next = img.nextElementSibling;
  if (next && next.className === "chatErrorBox") return;
  var box = document.createElement("span");
  box.className = "chatErrorBox";
  box.innerHTML = strHtml;
  img.parentNode.insertBefore(box, img.nextSibling);
}

function ReplaceImagePath(nID, strSrc) {
  var img = document.getElementById(String(nID));
  if (!img) return;
  if (strSrc) img.setAttribute("src", strSrc);
  var next = img.nextElementSibling;
  if (next && next.className === "chatErrorBox") next.parentNode.removeChild(next);
}

// --- gift banners ------------------------------------------------------------

var bannerStay = 3000;
var bannerGap = 10;
var bannerQueue = [];
var bannerBusy = false;

function nextBanner() {
  if (bannerBusy || bannerQueue.length === 0) return;
  bannerBusy = true;
  var item = bannerQueue.shift();
  var div = document.createElement("div");
  div.className = "gift_banner " + item.kind;
  div.style.marginBottom = bannerGap + "px";
  var who = document.createElement("b");
  who.textContent = item.sender;
  div.appendChild(who);
  div.appendChild(document.createTextNode(item.text));
  document.getElementById("gift_banners").appendChild(div);
  setTimeout(function () { $(div).addClass("show"); }, 10);
  setTimeout(function () {
    $(div).removeClass("show");
    setTimeout(function () {
      if (div.parentNode) div.parentNode.removeChild(div);
      bannerBusy = false;
      nextBanner();
    }, 300);
  }, bannerStay);
}

function StartFlower(sender, amount) {
  bannerQueue.push({ kind: "flower", sender: String(sender), text: " 送了 " + parseInt(amount, 10) + " 朵鲜花" });
  nextBanner();
}

function StartGoldMic(sender, amount) {
  bannerQueue.push({ kind: "mic", sender: String(sender), text: " 送了 " + parseInt(amount, 10) + " 个金话筒" });
  nextBanner();
}

function StartRedPaper(money) {
  var rain = document.getElementById("red_rain");
  while (rain.firstChild) rain.removeChild(rain.firstChild);
  var amount = document.createElement("div");
  amount.className = "amount";
  amount.textContent = "¥" + String(money);
  rain.appendChild(amount);
  for (var i = 0; i < 12; ++i) {
    var p = document.createElement("div");
    p.className = "packet";
    p.style.left = (5 + Math.floor(Math.random() * 90)) + "%";
    p.style.webkitAnimationDelay = (Math.random() * 0.8) + "s";
    rain.appendChild(p);
  }
  rain.style.display = "block";
  setTimeout(function () { rain.style.display = "none"; }, 3200);
}

// --- clicks, forwarded to the program ---------------------------------------

function ImagePreview(el) {
  var b = chatBridge();
  if (b && el) b.previewImg(el.getAttribute("src") || "");
}

function ReloadImage(el) {
  var b = chatBridge();
  if (b && el) b.ReloadImage(el.getAttribute("msgId") || "");
}

function UserCardPreview(el) {
  var b = chatBridge();
  if (b && el) b.previewUserCard(el.getAttribute("userid") || "");
}

function openUrl(url) {
  var b = chatBridge();
  if (b) b.openUrl(String(url));
}
