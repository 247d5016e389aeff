// The flower and gold-microphone page. One selector per panel holds its
// radix (score per item) and applies the panel's rules; the program calls
// updateAvailableScore, initRadix and init (string arguments, JSON
// literals) on the panel of the current type, and the page calls
// "myGUIObject".getType, clickSend and clickUrl.

function GiftSelector(panel, radix) {
  this.panel = panel;
  this.radix = radix;
}

GiftSelector.prototype.total = function () {
  var n = parseInt(this.panel.find(".available").text(), 10);
  return isNaN(n) ? 0 : n;
};

// cost: undefined when there is none (nothing typed or chosen).
GiftSelector.prototype.checkScore = function (cost) {
  var total = this.total();
  var hasCost = cost !== undefined && cost !== null && !isNaN(cost);
  if ((hasCost && cost > total && total > 0) || total <= 0) {
    this.panel.find(".noScore").show();
    this.panel.find(".costLine").hide();
  } else {
    this.panel.find(".noScore").hide();
    this.panel.find(".costLine").show();
    this.panel.find(".cost").text(String(hasCost ? cost : 0));
  }
  var send = this.panel.find(".sendLink");
  if (!hasCost || cost === 0 || cost > total || Math.floor(cost) !== cost) send.addClass("disabled");
  else send.removeClass("disabled");
};

GiftSelector.prototype.select = function (count) {
  this.panel.find(".card").each(function () {
    $(this).toggleClass("selected", parseInt($(this).attr("data-count"), 10) === count);
  });
};

GiftSelector.prototype.typed = function () {
  var input = this.panel.find(".countInput");
  var digits = String(input.val()).replace(/[^0-9]/g, "").replace(/^0+/, "").slice(0, 9);
  var value = digits === "" ? NaN : parseInt(digits, 10);
  input.val(isNaN(value) ? "" : String(value));
  this.select(value);
  this.checkScore(isNaN(value) ? undefined : value * this.radix);
};

GiftSelector.prototype.choose = function (card) {
  var count = parseInt($(card).attr("data-count"), 10);
  this.panel.find(".countInput").val(String(count));
  this.select(count);
  this.checkScore(count * this.radix);
};

GiftSelector.prototype.send = function () {
  var count = parseInt(String(this.panel.find(".countInput").val()), 10);
  if (!(count > 0) || count * this.radix > this.total()) return;
  if (this.panel.find(".sendLink").hasClass("disabled")) return;
  if (window.myGUIObject) window.myGUIObject.clickSend(String(count));
};

GiftSelector.prototype.cardStatus = function () {
  var total = this.total();
  var radix = this.radix;
  this.panel.find(".card").each(function () {
    if (parseInt($(this).attr("data-count"), 10) * radix <= total) $(this).removeClass("disabled");
  });
};

var giftType = "mike";
var selectors = {};

function currentSelector() {
  return selectors[giftType];
}

function updateAvailableScore(score) {
  var n = parseInt(String(score), 10);
  currentSelector().panel.find(".available").text(String(isNaN(n) ? 0 : n));
}

function initRadix(num) {
  var n = parseInt(String(num), 10);
  if (n > 0) currentSelector().radix = n;
}

function init(score) {
  selectors.mike.checkScore();
  selectors.flower.checkScore();
  currentSelector().cardStatus();
}

// The page loads this script after its panels: set up at once.
(function () {
  selectors.mike = new GiftSelector($(".ui-mike"), 10);
  selectors.flower = new GiftSelector($(".ui-flower"), 1);
  $.each(selectors, function (name, s) {
    s.panel.find(".countInput").on("input change", function () { s.typed(); });
    s.panel.find(".card").on("click", function () { s.choose(this); });
    s.panel.find(".sendLink").on("click", function () { s.send(); });
    s.panel.find(".noScore").on("click", function () {
      if (window.myGUIObject) window.myGUIObject.clickUrl();
    });
  });
  var type = window.myGUIObject ? String(window.myGUIObject.getType()) : "mike";
  giftType = type === "flower" ? "flower" : "mike";
  $(".ui-mike").toggle(giftType === "mike");
  $(".ui-flower").toggle(giftType === "flower");
  init(0);
})();
