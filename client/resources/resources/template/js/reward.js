// The cash reward pages (this script is loaded at the end of each body): the amount, the payment code and the thanks. The
// program calls the page functions with string arguments (JSON literals)
// and the pages call "myGUIObject".clickReward, clickContinue and clickClose.
// Every text from outside is set as text; a picture only from http(s), our
// resources or a local file the program handed over.

var redPaper = {
  amount: 0,
  minAmount: 0.66,
  maxAmount: 200,
  randomAmount: [0.66, 1.66, 2.22, 5.20, 6.66, 13.14, 16.66, 66.66],
  lastIndex: -1,
  // A random index in 0..maxIdx-1, never the one of the previous call: a
  // repeat moves one place down or up (wrapping) on a fair coin.
  getRandom: function (maxIdx) {
    var i = Math.floor(Math.random() * maxIdx);
    if (i === this.lastIndex && maxIdx > 1) {
      if (Math.random() < 0.5) i = i === 0 ? maxIdx - 1 : i - 1;
      else i = i === maxIdx - 1 ? 0 : i + 1;
    }
    this.lastIndex = i;
    return i;
  },
  cents: function (value) {
    return Math.round(value * 100) / 100;
  },
  clamp: function (value) {
    return Math.min(this.maxAmount, Math.max(this.minAmount, this.cents(value)));
  }
};

var rewardDefaultHead = "qrc:/resources/template/img/reward-avatar.png";

function safeImageSource(src) {
  var s = String(src);
  return /^(https?:|qrc:|file:)/i.test(s) ? s : "";
}

function showAmount() {
  $("#amount").text(redPaper.amount.toFixed(2));
}

function setTeacherName(strName) {
  $(".teacherName").text(String(strName));
}

function setTeacherHead(strImage) {
  var src = safeImageSource(strImage);
  if (src) $(".teacherHead").attr("src", src);
}

function setStudentName(strName) {
  $(".studentName").text(String(strName));
}

function randomMoeny() {
  redPaper.amount = redPaper.randomAmount[redPaper.getRandom(8)];
  showAmount();
}

function doubleMoney() {
  redPaper.amount = redPaper.clamp(redPaper.amount * 2);
  showAmount();
}

function showMessage(strText) {
  $("#message").text(String(strText)).show();
}

function setWebChatQRCode(strImage) {
  var src = safeImageSource(strImage);
  if (src) $("#qrWeChat").attr("src", src);
}

function hideMessage() {
  $("#message").hide();
}

// The order the code was for is over: no code shows until the next one's.
function clearPayCode() {
  $("#qrWeChat").removeAttr("src");
  $("#qrAliPay").removeAttr("data-url");
}

function setAliPayQRCode(strUrl) {
  // This page has no AliPay layout: the address is kept, nothing is shown.
  $("#qrAliPay").attr("data-url", String(strUrl));
}

function clickTab(index) {
  $(".tab").removeClass("active").eq(index).addClass("active");
  $(".tabLayout").removeClass("active").eq(index).addClass("active");
}

// Each page loads this script at the end of its body: set up at once.
(function () {
  if ($("#amount").length) {
    redPaper.amount = redPaper.randomAmount[redPaper.getRandom(5)];
    showAmount();
    $("#double").on("click", doubleMoney);
    $("#random").on("click", function () {
      $("#message").hide();
      randomMoeny();
    });
    $("#reward").on("click", function () {
      $("#message").hide();
      if (window.myGUIObject) window.myGUIObject.clickReward(redPaper.amount);
    });
  }
  if ($(".tab").length) {
    $(".tab").each(function (i) {
      $(this).on("click", function () { clickTab(i); });
    });
    clickTab(0);
  }
  if ($("#continue").length) {
    var head = $(".teacherHead");
    head.on("error", function () {
      if (head.attr("src") !== rewardDefaultHead) head.attr("src", rewardDefaultHead);
    });
    $("#continue").on("click", function () {
      if (window.myGUIObject) window.myGUIObject.clickContinue();
    });
  }
})();
