// The fireworks overlay. The program calls addFirework(type, name) with
// JSON string literals; "small" is a small firework, anything else a big
// one. The sender's name only ever becomes element text.
//
// Everything that happens later (the label, the rockets, the next gift, the
// end of the show) is kept as a time in the schedule and checked by the
// drawing loop, so one clock drives the page: the real one, or a manual one
// a test moves on frame by frame. The page also keeps its own figures
// (frame intervals, live particles) for measuring.

var fireworks = (function () {
  var FRAME_MS = 1000 / 60;
  var GIFT_GAP_MS = 1500;
  var LABEL_DELAY_MS = 500;
  var LABEL_MS = 2500;
  var ROCKET_GAP_MS = 80;
  var QUIET_MS = 4000;
  var PARTICLES_PER_BURST = 100;
  var MAX_QUEUE = 200;
  var MAX_SAMPLES = 20000;
  var MAX_NAME = 100;

  var canvas = document.getElementById("fireworksCanvas");
  var labelsBox = document.getElementById("fireworksLabels");
  var ctx = canvas.getContext("2d");

  var queue = [];
  var launches = [];  // {at, sx, sy, tx, ty, small}
  var pendingLabels = [];  // {at, name, tip, x, y}
  var labels = [];  // {start, element, x, y}
  var rockets = [];
  var particles = [];
  var hue = 120;
  var running = false;
  var timer = null;
  var nextGiftAt = 0;
  var lastBurstAt = -1;
  var lastFrameAt = -1;
  var manual = false;
  var manualNow = 0;
  var stats = {frames: 0, intervals: [], work: [], particles: [], peakParticles: 0, gifts: []};

  function realNow() {
    if (window.performance && window.performance.now) return window.performance.now();
    return new Date().getTime();
  }

  function now() {
    return manual ? manualNow : realNow();
  }

  function random(min, max) {
    return min + Math.random() * (max - min);
  }

  function fitCanvas() {
    var w = window.innerWidth, h = window.innerHeight;
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
  }

  function pointNear(x, y, radius) {
    var angle = random(0, Math.PI * 2), distance = random(0, radius);
    return {x: x + Math.cos(angle) * distance, y: y + Math.sin(angle) * distance};
  }

  function startGift(gift, t) {
    var w = canvas.width, h = canvas.height;
    var small = gift.type === "small";
    var margin = small ? 100 : 140;
    var tx = random(margin, Math.max(margin, w - margin));
    var ty = random(margin, Math.max(margin, small ? h / 1.5 : h / 2));
    pendingLabels.push({
      at: t + LABEL_DELAY_MS,
      name: gift.name,
      tip: "赠送了" + (small ? "小" : "大") + "烟花",
      x: tx,
      y: ty
    });
    var count = small ? 2 : 4, spread = small ? 60 : 140;
    for (var i = 0; i < count; ++i) {
      var p = pointNear(tx, ty, spread);
      launches.push({at: t + i * ROCKET_GAP_MS, sx: w / 2, sy: h, tx: p.x, ty: p.y, small: small});
    }
    nextGiftAt = t + GIFT_GAP_MS;
  }

  function makeLabel(item, t) {
    var box = document.createElement("div");
    box.className = "fireworksLabel";
    var name = document.createElement("div");
    name.className = "fireworksName";
    name.textContent = item.name;
    var tip = document.createElement("div");
    tip.className = "fireworksTip";
    tip.textContent = item.tip;
    box.appendChild(name);
    box.appendChild(tip);
    labelsBox.appendChild(box);
    labels.push({start: t, element: box, x: item.x, y: item.y});
  }

  function moveLabels(t) {
    for (var i = labels.length - 1; i >= 0; --i) {
      var label = labels[i], age = t - label.start;
      if (age >= LABEL_MS) {
        labelsBox.removeChild(label.element);
        labels.splice(i, 1);
        continue;
      }
      // Rises in from below during its first fifth, stays, fades at the end.
      var rise = Math.min(1, age / (LABEL_MS / 5));
      var fadeOut = Math.min(1, (LABEL_MS - age) / (LABEL_MS / 5));
      var el = label.element;
      el.style.opacity = String(Math.min(rise, fadeOut));
      el.style.left = Math.round(label.x - el.offsetWidth / 2) + "px";
      el.style.top = Math.round(label.y - el.offsetHeight - 20 - 30 * rise) + "px";
    }
  }

  function Rocket(l) {
    this.x = l.sx;
    this.y = l.sy;
    this.sx = l.sx;
    this.sy = l.sy;
    this.tx = l.tx;
    this.ty = l.ty;
    this.small = l.small;
    this.distance = Math.sqrt((l.tx - l.sx) * (l.tx - l.sx) + (l.ty - l.sy) * (l.ty - l.sy));
    this.travelled = 0;
    this.angle = Math.atan2(l.ty - l.sy, l.tx - l.sx);
    this.speed = 10;
    this.trail = [[this.x, this.y], [this.x, this.y], [this.x, this.y]];
  }

  Rocket.prototype.update = function () {
    this.trail.pop();
    this.trail.unshift([this.x, this.y]);
    this.speed *= 1.05;
    var vx = Math.cos(this.angle) * this.speed, vy = Math.sin(this.angle) * this.speed;
    this.travelled = Math.sqrt((this.sx - this.x - vx) * (this.sx - this.x - vx) +
                               (this.sy - this.y - vy) * (this.sy - this.y - vy));
    if (this.travelled >= this.distance) return true;
    this.x += vx;
    this.y += vy;
    return false;
  };

  Rocket.prototype.draw = function () {
    var last = this.trail[this.trail.length - 1];
    ctx.beginPath();
    ctx.moveTo(last[0], last[1]);
    ctx.lineTo(this.x, this.y);
    ctx.strokeStyle = "hsl(" + hue + ", 100%, 65%)";
    ctx.lineWidth = 2;
    ctx.stroke();
  };

  // A particle keeps its last positions in a small ring (no garbage a
  // frame); its colour is one of a few steps (hue 10 degrees, brightness
  // 10 %, opacity 0.1) so that a frame strokes one path per colour, not one
  // per particle.
  var TRAIL = 5;
  var colourNames = {};

  function colourName(key) {
    var name = colourNames[key];
    if (name === undefined) {
      var h = Math.floor(key / 1000), b = Math.floor(key / 10) % 100, a = key % 10;
      name = "hsla(" + h + ", 100%, " + b + "%, " + (a === 0 ? 1 : a / 10) + ")";
      colourNames[key] = name;
    }
    return name;
  }

  function Particle(x, y, small) {
    this.x = x;
    this.y = y;
    this.trailX = [x, x, x, x, x];
    this.trailY = [y, y, y, y, y];
    this.head = 0;
    this.angle = random(0, Math.PI * 2);
    this.speed = random(1, 10);
    var h = small ? random(hue - 20, hue + 20) : random(0, 360);
    this.hue = ((Math.round(h / 10) * 10) % 360 + 360) % 360;
    this.brightness = Math.round(random(50, 80) / 10) * 10;
    this.alpha = 1;
    this.decay = small ? random(0.01, 0.02) : random(0.005, 0.01);
  }

  Particle.prototype.update = function () {
    this.trailX[this.head] = this.x;
    this.trailY[this.head] = this.y;
    this.head = (this.head + 1) % TRAIL;
    this.speed *= 0.95;
    this.x += Math.cos(this.angle) * this.speed;
    this.y += Math.sin(this.angle) * this.speed + 1;
    this.alpha -= this.decay;
    return this.alpha <= this.decay;
  };

  // hue * 1000 + brightness * 10 + opacity step (0 for a full 1).
  Particle.prototype.colourKey = function () {
    var a = Math.max(1, Math.min(10, Math.round(this.alpha * 10))) % 10;
    return this.hue * 1000 + this.brightness * 10 + a;
  };

  var groups = {};

  function drawParticles() {
    var keys = [];
    for (var i = 0; i < particles.length; ++i) {
      var key = particles[i].colourKey();
      var group = groups[key];
      if (group === undefined) group = groups[key] = [];
      if (group.length === 0) keys.push(key);
      group.push(particles[i]);
    }
    ctx.lineWidth = 2;
    for (var k = 0; k < keys.length; ++k) {
      var members = groups[keys[k]];
      ctx.beginPath();
      for (var j = 0; j < members.length; ++j) {
        var p = members[j];  // the oldest kept position is the next to be overwritten
        ctx.moveTo(p.trailX[p.head], p.trailY[p.head]);
        ctx.lineTo(p.x, p.y);
      }
      ctx.strokeStyle = colourName(keys[k]);
      ctx.stroke();
      members.length = 0;
    }
  }

  function burst(rocket, t) {
    for (var i = 0; i < PARTICLES_PER_BURST; ++i) particles.push(new Particle(rocket.tx, rocket.ty, rocket.small));
    lastBurstAt = t;
  }

  function record(t, work) {
    if (stats.work.length < MAX_SAMPLES) stats.work.push(work);
    if (lastFrameAt >= 0 && stats.intervals.length < MAX_SAMPLES) stats.intervals.push(t - lastFrameAt);
    lastFrameAt = t;
    stats.frames += 1;
    if (stats.particles.length < MAX_SAMPLES) stats.particles.push(particles.length);
    if (particles.length > stats.peakParticles) stats.peakParticles = particles.length;
  }

  function due(list, t, run) {
    var rest = [];
    for (var i = 0; i < list.length; ++i) {
      if (list[i].at <= t) run(list[i]);
      else rest.push(list[i]);
    }
    return rest;
  }

  function frame(t) {
    var workStart = realNow();
    fitCanvas();
    if (queue.length > 0 && t >= nextGiftAt) startGift(queue.shift(), t);
    launches = due(launches, t, function (l) { rockets.push(new Rocket(l)); });
    pendingLabels = due(pendingLabels, t, function (item) { makeLabel(item, t); });
    moveLabels(t);

    ctx.globalCompositeOperation = "destination-out";
    ctx.fillStyle = "rgba(0, 0, 0, 0.5)";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.globalCompositeOperation = "lighter";
    hue += 0.5;

    for (var i = rockets.length - 1; i >= 0; --i) {
      rockets[i].draw();
      if (rockets[i].update()) {
        burst(rockets[i], t);
        rockets.splice(i, 1);
      }
    }
    drawParticles();
    var alive = [];
    for (var j = 0; j < particles.length; ++j)
      if (!particles[j].update()) alive.push(particles[j]);
    particles = alive;
    record(t, realNow() - workStart);

    var idle = queue.length === 0 && launches.length === 0 && rockets.length === 0;
    if (idle && lastBurstAt >= 0 && t - lastBurstAt >= QUIET_MS) stop();
  }

  function schedule() {
    if (!running || manual) return;
    var t = now();
    var next = lastFrameAt < 0 ? 0 : Math.max(0, lastFrameAt + FRAME_MS - t);
    timer = window.setTimeout(function () {
      timer = null;
      if (!running || manual) return;
      frame(now());
      schedule();
    }, next);
  }

  function start() {
    if (running) return;
    running = true;
    lastBurstAt = -1;
    lastFrameAt = -1;
    fitCanvas();
    canvas.style.display = "block";
    schedule();
  }

  function stop() {
    running = false;
    if (timer !== null) window.clearTimeout(timer);
    timer = null;
    rockets = [];
    particles = [];
    ctx.globalCompositeOperation = "source-over";
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    canvas.style.display = "none";
  }

  function add(type, name) {
    if (queue.length >= MAX_QUEUE) return;
    var gift = {type: String(type) === "small" ? "small" : "big", name: String(name).substring(0, MAX_NAME)};
    queue.push(gift);
    stats.gifts.push(gift.name);
    if (stats.gifts.length > 50) stats.gifts.shift();
    start();
  }

  function isShown() {
    return window.getComputedStyle(canvas).display !== "none";
  }

  window.addEventListener("resize", fitCanvas);
  fitCanvas();

  return {
    add: add,
    isRunning: function () { return running; },
    debug: function () {
      return JSON.stringify({now: now(), lastBurstAt: lastBurstAt, rockets: rockets.length, launches: launches.length,
                             queue: queue.length, particles: particles.length, w: canvas.width, h: canvas.height});
    },
    isShown: isShown,
    liveParticles: function () { return particles.length; },
    stats: function () {
      return JSON.stringify({
        frames: stats.frames,
        intervals: stats.intervals,
        work: stats.work,
        particles: stats.particles,
        peakParticles: stats.peakParticles,
        gifts: stats.gifts,
        running: running,
        shown: isShown()
      });
    },
    resetStats: function () {
      stats = {frames: 0, intervals: [], work: [], particles: [], peakParticles: 0, gifts: []};
      lastFrameAt = -1;
    },
    // A test's clock: from now on time moves only through advance(ms).
    useManualClock: function () {
      if (manual) return;
      manualNow = realNow();
      manual = true;
      if (timer !== null) window.clearTimeout(timer);
      timer = null;
    },
    advance: function (ms) {
      var frames = 0, end = manualNow + ms;
      while (manualNow + FRAME_MS <= end + 1e-6) {
        manualNow += FRAME_MS;
        if (running) {
          frame(manualNow);
          ++frames;
        }
      }
      manualNow = end;
      return frames;
    }
  };
})();

function addFirework(type, name) {
  fireworks.add(type, name);
}

function fireworksStats() {
  return fireworks.stats();
}
