// The rating page. The program sets the teacher with setName and setHead
// (string arguments, each a JSON literal); "提交" hands the score and the
// comment to "myGUIObject".commitMark.

var markHints = ["请选择评分", "不知所云，水平真差", "水平一般，难以理解！", "教学水平有待提高",
                 "老师讲得不错，值得给赞！", "名师风范，老师讲得非常棒！"];
var markLimit = 200;
var markScore = 5;

function setName(strName) {
  $(".teacherName").text(String(strName));
}

function setHead(strImage) {
  var src = String(strImage);
  if (src) $(".teacherPic").attr("src", src);
}

function showScore(score) {
  markScore = score;
  $("#starDel").text(markHints[score] || markHints[0]);
  $(".starWords li").removeClass("active");
  if (score > 0) $(".starWords li[data-score='" + score + "']").addClass("active");
}

function currentScore() {
  return markScore;
}

function updateCounter() {
  var box = document.getElementById("textInput");
  if (box.value.length > markLimit) box.value = box.value.substring(0, markLimit);
  $("#leftCount").text(String(markLimit - box.value.length));
}

function commitMark(strStar, strMessage) {
  if (typeof myGUIObject !== "undefined" && myGUIObject) myGUIObject.commitMark(String(strStar), String(strMessage));
}

function markInit() {
  $("#star").raty({
    path: "qrc:/resources/template/img",
    starOff: "star-off-big.png",
    starOn: "star-on-big.png",
    starHalf: "star-half-big.png",
    size: 22,
    half: false,
    halfShow: true,
    score: 5,
    hints: markHints.slice(1),
    target: "#starDel",
    targetKeep: true,
    targetText: markHints[0],
    click: function (score) { showScore(Math.round(score)); }
  });
  showScore(5);
  $("#star").on("mouseleave", function () { showScore(markScore); });
  $(".starWords li").on("click", function () {
    var s = parseInt($(this).attr("data-score"), 10);
    var r = $("#star").data("raty");
    if (r) r.score(s);
    showScore(s);
  });
  $("#textInput").on("keyup input", updateCounter);
  $("#submitBtn").on("click", function (ev) {
    ev.preventDefault();
    updateCounter();
    commitMark(markScore > 0 ? String(markScore) : "", document.getElementById("textInput").value);
  });
}

$(markInit);
