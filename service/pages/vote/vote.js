// The service's vote pages: the course's vote list (with the teacher's form
// that starts a vote) and one vote (its options, then its results). Text of
// the service or of other people is only ever set with .text(); the program
// is reached through "myGUIObject" when the page runs inside it.
(function () {
  'use strict';
  var MAX_TITLE = 100, MIN_OPTIONS = 2, MAX_OPTIONS = 6, MAX_MINUTES = 60, FOLLOW_MS = 3000;

  function param(name) {
    var m = new RegExp('[?&]' + name + '=([^&#]*)').exec(window.location.search);
    return m ? decodeURIComponent(m[1].replace(/\+/g, ' ')) : '';
  }
  function bridge() {
    return window.myGUIObject || null;
  }
  function showMessage(text) {
    $('#message').text(text || '');
  }
  function refusal(xhr) {
    var body = xhr && xhr.responseJSON;
    if (!body && xhr && xhr.responseText) {
      try { body = JSON.parse(xhr.responseText); } catch (e) { body = null; }
    }
    return (body && body.message) || '请求失败';
  }
  function pageUrl(file, query) {
    return window.location.protocol + '//' + window.location.host + '/vote/' + file + '?' + query;
  }

  // --- the vote list ---------------------------------------------------
  function optionRow(index) {
    return $('<label class="option-row"></label>')
      .append($('<span></span>').text('选项' + (index + 1) + ' '))
      .append($('<input class="start-option" maxlength="50">'));
  }
  function renumber() {
    $('#start-options .option-row').each(function (i) {
      $(this).children('span').text('选项' + (i + 1) + ' ');
    });
    var n = $('#start-options .option-row').length;
    $('#add-option').prop('disabled', n >= MAX_OPTIONS);
    $('#remove-option').prop('disabled', n <= MIN_OPTIONS);
  }
  function setUpStartForm() {
    var minutes = $('#start-minutes');
    for (var m = 1; m <= MAX_MINUTES; ++m) minutes.append($('<option></option>').val(m).text(m));
    minutes.val(5);
    for (var i = 0; i < MIN_OPTIONS; ++i) $('#start-options').append(optionRow(i));
    renumber();
    $('#add-option').on('click', function () {
      if ($('#start-options .option-row').length < MAX_OPTIONS) $('#start-options').append(optionRow(0));
      renumber();
    });
    $('#remove-option').on('click', function () {
      if ($('#start-options .option-row').length > MIN_OPTIONS) $('#start-options .option-row').last().remove();
      renumber();
    });
    $('#start-form').on('submit', function (e) {
      e.preventDefault();
      startVote();
    });
  }
  function startVote() {
    var title = $.trim($('#start-title').val());
    var options = $('.start-option').map(function () { return $.trim($(this).val()); }).get();
    if (!title || Array.from(title).length > MAX_TITLE) { showMessage('请填写1到100个字的标题'); return; }
    if (options.some(function (o) { return !o; })) { showMessage('请填写每个选项'); return; }
    var body = { res_id: param('res_id'), title: title, option: options, minutes: $('#start-minutes').val() };
    $('#start-submit').prop('disabled', true);
    $.ajax({ url: '/v2/vote/start', method: 'POST', data: $.param(body, true), dataType: 'json' })
      .done(function (r) {
        if (!r || r.status !== 200) { showMessage(r ? r.message : '请求失败'); return; }
        showMessage('');
        $('#start-title').val('');
        $('.start-option').val('');
        var b = bridge();
        if (b) {
          // The new vote comes up in a window of its own, and this one has
          // done its work: one window for the vote, not an emptied form
          // left open under it.
          b.openNewWebForm(pageUrl('vote.html', 'id=' + encodeURIComponent(r.data.poll_id)));
          b.closeWebForm();
        } else {
          loadList();
        }
      })
      .fail(function (xhr) { showMessage(refusal(xhr)); })
      .always(function () { $('#start-submit').prop('disabled', false); });
  }
  function loadList() {
    $.ajax({ url: '/poll/instance-list', data: { res_id: param('res_id') }, dataType: 'json', cache: false })
      .done(function (r) {
        if (!r || r.status !== 200) { showMessage(r ? r.message : '请求失败'); return; }
        $('#start-form').prop('hidden', !r.data.is_teacher);
        var list = $('#poll-list').empty();
        var items = r.data._items || [];
        if (!items.length) list.append($('<li class="empty"></li>').text('暂无投票'));
        items.slice().reverse().forEach(function (p) {
          var row = $('<li class="poll"></li>').toggleClass('on', p.is_on_poll === 1).attr('data-id', p.id);
          row.append($('<span class="poll-title"></span>').text(p.title));
          row.append($('<span class="poll-state"></span>').text(p.is_on_poll === 1 ? '进行中' : '已结束'));
          row.on('click', function () { openVote(p.id); });
          list.append(row);
        });
      })
      .fail(function (xhr) { showMessage(refusal(xhr)); });
  }
  function openVote(id) {
    var url = pageUrl('vote.html', 'id=' + encodeURIComponent(id));
    var b = bridge();
    if (b) b.openNewWebForm(url); else window.location.href = url;
  }

  // --- one vote --------------------------------------------------------
  function loadVote() {
    $.ajax({ url: '/v2/vote/detail', data: { id: param('id') }, dataType: 'json', cache: false })
      .done(function (r) {
        if (!r || r.status !== 200) { showMessage(r ? r.message : '请求失败'); $('#answer-form').prop('hidden', true); return; }
        var v = r.data;
        $('#vote-title').text(v.title);
        $('#vote-state').text(v.is_on_poll === 1 ? (v.user_has_poll === 1 ? '您已投票' : '投票进行中') : '投票已结束');
        var canAnswer = v.is_on_poll === 1 && v.user_has_poll !== 1;
        var options = $('#vote-options').empty();
        v.options.forEach(function (o, i) {
          var input = $('<input type="radio" name="option">').val(i).attr('id', 'option-' + i);
          options.append($('<li></li>').append(input).append($('<label></label>').attr('for', 'option-' + i).text(o.text)));
        });
        $('#answer-form').prop('hidden', !canAnswer);
        var results = $('#vote-results').empty();
        var counted = v.total !== null && v.total !== undefined;
        results.prop('hidden', !counted);
        if (counted) {
          v.options.forEach(function (o, i) {
            var share = v.total ? Math.round(o.count * 100 / v.total) : 0;
            var row = $('<li class="result"></li>').toggleClass('mine', i === v.my_option);
            row.append($('<span class="result-text"></span>').text(o.text));
            row.append($('<span class="result-count"></span>').text(' ' + o.count + '票 (' + share + '%)'));
            row.append($('<span class="bar"></span>').css('width', share + 'px'));
            results.append(row);
          });
          $('#vote-total').text('共' + v.total + '人投票');
        } else {
          $('#vote-total').text('');
        }
        // Counts in sight of a running vote follow the others' answers.
        followCounts(counted && v.is_on_poll === 1);
        // A running vote is read again when its time is up, so that it is
        // not offered as open after it ended.
        watchEnd(v.is_on_poll === 1 ? v.remain_time : -1);
      })
      .fail(function (xhr) { showMessage(refusal(xhr)); });
  }
  var followTimer = null;
  function followCounts(on) {
    if (on && !followTimer) followTimer = window.setInterval(loadVote, FOLLOW_MS);
    if (!on && followTimer) { window.clearInterval(followTimer); followTimer = null; }
  }
  var endTimer = null;
  function watchEnd(seconds) {
    if (endTimer) { window.clearTimeout(endTimer); endTimer = null; }
    if (typeof seconds !== 'number' || seconds < 0) return;
    endTimer = window.setTimeout(loadVote, Math.min(seconds, 86400) * 1000 + 500);
  }
  function answerVote() {
    var chosen = $('input[name=option]:checked').val();
    if (chosen === undefined) { showMessage('请选择一个选项'); return; }
    $('#answer-submit').prop('disabled', true);
    $.ajax({ url: '/v2/vote/answer', method: 'POST', data: { id: param('id'), option: chosen }, dataType: 'json' })
      .done(function (r) {
        if (!r || r.status !== 200) {
          // Not taken: the user reads why, and the vote as it now stands
          // (ended, or answered already).
          showMessage(r && r.message ? r.message : '请求失败');
          loadVote();
          return;
        }
        showMessage('');
        loadVote();
        var b = bridge();
        if (b) b.refreshNewList();
      })
      .fail(function (xhr) { showMessage(refusal(xhr)); })
      .always(function () { $('#answer-submit').prop('disabled', false); });
  }

  // The program asks a page to reload its list (or its vote).
  window.refreshNewList = function () {
    if ($('body').data('page') === 'list') loadList(); else loadVote();
  };
  // For tests and the teacher's page: answer with the option at `index`.
  window.chooseOption = function (index) {
    $('#option-' + index).prop('checked', true);
    answerVote();
  };

  // The program's window is frameless: the page closes it, and its top
  // strip (left of the close button) moves it.
  function setUpWindow() {
    $('#close-window').on('click', function () {
      var b = bridge();
      if (b) b.closeWebForm(); else window.close();
    });
    var b = bridge();
    if (b) b.setWebDragRect(0, 0, Math.max(0, window.innerWidth - 48), 44);
  }

  $(function () {
    setUpWindow();
    if ($('body').data('page') === 'list') {
      setUpStartForm();
      loadList();
    } else {
      $('#answer-form').on('submit', function (e) { e.preventDefault(); answerVote(); });
      loadVote();
    }
  });
}());
