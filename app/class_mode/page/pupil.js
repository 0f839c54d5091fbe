// The pupils' page: join a class with the room code and a name, then follow the host's messages
// over one WebSocket (/ws on the page's own host). The host decides everything; the page only
// joins, answers and keeps its connection alive. Its one idea is the token: the host hands one
// out on the first join, the page keeps it in localStorage, and every later connection (a reload,
// a locked screen, a dropped Wi-Fi) joins with the token instead of the name, so the pupil comes
// back as themselves with their score. Every text from the host (names, answers) goes into the
// page as text, never as markup.
'use strict';
(() => {
  const kStoreKey = 'quillon.class';
  const kPingEvery = 20000;     // ms between pings (the host closes a connection idle for 60 s)
  const kFirstRetry = 500;      // ms before the first reconnection
  const kLongestRetry = 10000;  // ms: the backoff doubles up to this
  const kTick = 200;            // ms between redraws of the countdown
  const kNameLongest = 16;      // code points in a name
  const kKeys = 5;

  const $ = (id) => document.getElementById(id);
  const screens = ['join', 'lobby', 'question', 'result', 'podium', 'refused'];
  const answerButtons = Array.from(document.querySelectorAll('.answer'));

  let socket = null;
  let saved = load();           // { room, name, token } once joined
  let joining = null;           // the join message the next open sends
  let retries = 0;
  let retryTimer = 0;
  let pingTimer = 0;
  let tickTimer = 0;
  let gaveUp = false;           // refused, or the round is over: no more reconnections
  let question = 0;             // the question on the phone, 0 when none
  let deadline = 0;             // performance.now() at which the answer time ends
  let sentKey = 0;              // the key tapped for `question`
  let takenKey = 0;             // the key the host took for `question`

  function load() {
    try {
      const value = JSON.parse(localStorage.getItem(kStoreKey) || 'null');
      if (value && typeof value.token === 'string' && typeof value.room === 'string') {
        return { room: value.room, name: String(value.name || ''), token: value.token };
      }
    } catch (e) { /* a private window or a spoilt entry: join afresh */ }
    return null;
  }
  function store(value) {
    saved = value;
    try {
      if (value) {
        localStorage.setItem(kStoreKey, JSON.stringify(value));
      } else {
        localStorage.removeItem(kStoreKey);
      }
    } catch (e) { /* not kept: a reload joins afresh */ }
  }

  function show(which) {
    for (const id of screens) {
      $(id).hidden = id !== which;
    }
  }
  function text(id, value) {
    $(id).textContent = value;
  }
  function linkStatus(value) {
    text('link', value);
  }

  /// The name as the host will take it, or an error to show: trimmed, 1 to 16 code points, no
  /// control or format characters.
  function checkName(raw) {
    const name = raw.trim();
    const length = Array.from(name).length;
    if (length === 0) {
      return { error: 'Type your name.' };
    }
    if (length > kNameLongest) {
      return { error: `A name is at most ${kNameLongest} letters.` };
    }
    if (/[\p{Cc}\p{Cf}]/u.test(name)) {
      return { error: 'That name has a character that cannot be shown.' };
    }
    return { name };
  }

  // --- the connection

  function socketAddress() {
    return `${location.protocol === 'https:' ? 'wss:' : 'ws:'}//${location.host}/ws`;
  }
  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify(message));
      return true;
    }
    return false;
  }
  function connect() {
    clearTimeout(retryTimer);
    retryTimer = 0;
    if (socket) {
      return;
    }
    let ws;
    try {
      ws = new WebSocket(socketAddress());
    } catch (e) {
      dropped(null);
      return;
    }
    socket = ws;
    ws.onopen = () => {
      if (joining) {
        send(joining);
      }
      clearInterval(pingTimer);
      pingTimer = setInterval(() => send({ type: 'ping' }), kPingEvery);
    };
    ws.onmessage = (event) => {
      let message;
      try {
        message = JSON.parse(event.data);
      } catch (e) {
        return;
      }
      if (message && typeof message.type === 'string') {
        receive(message);
      }
    };
    ws.onclose = () => dropped(ws);
  }
  function dropped(ws) {
    if (ws !== socket && ws !== null) {
      return;
    }
    socket = null;
    clearInterval(pingTimer);
    if (gaveUp) {
      return;
    }
    if (!saved) {
      // The first join never came back: say so and let the pupil try again (a retry on its own
      // could put the same pupil in twice).
      joining = null;
      $('join-go').disabled = false;
      text('join-error', 'Could not reach the class. Check the Wi-Fi and try again.');
      show('join');
      return;
    }
    const wait = Math.min(kLongestRetry, kFirstRetry * 2 ** retries) * (0.75 + Math.random() * 0.5);
    retries += 1;
    linkStatus('Connection lost: joining again…');
    retryTimer = setTimeout(rejoin, wait);
  }
  function rejoin() {
    joining = { type: 'join', room: saved.room, token: saved.token };
    connect();
  }

  // --- what the host says

  function receive(m) {
    switch (m.type) {
      case 'joined': return onJoined(m);
      case 'refused': return onRefused(m);
      case 'lobby': return onLobby(m);
      case 'question': return onQuestion(m);
      case 'taken': return onTaken(m);
      case 'closed': return onClosed();
      case 'result': return onResult(m);
      case 'podium': return onPodium(m);
      default: return undefined; // pong, and anything newer than this page
    }
  }
  function onJoined(m) {
    const room = joining ? joining.room : (saved ? saved.room : '');
    store({ room, name: String(m.name), token: String(m.token) });
    retries = 0;
    linkStatus('');
    for (const el of document.querySelectorAll('.me')) {
      el.textContent = saved.name;
    }
    if (!$('join').hidden || !$('refused').hidden) {
      show('lobby');
    }
  }
  function onRefused(m) {
    gaveUp = true;
    const reason = String(m.reason || 'The class did not let you in.');
    if (joining && joining.token) {
      // The host does not know this phone (another class, or the class has ended): join afresh.
      store(null);
    }
    joining = null;
    linkStatus('');
    text('f-reason', reason);
    show('refused');
  }
  function onLobby(m) {
    const n = Number(m.pupils) || 0;
    text('lobby-count', n === 1 ? '1 pupil in the room' : `${n} pupils in the room`);
    if ($('result').hidden) {
      endQuestion();
      show('lobby');
    }
  }
  function onQuestion(m) {
    const number = Number(m.question) || 0;
    if (number !== question) {
      sentKey = 0;
      takenKey = 0;
    }
    question = number;
    const answers = Array.isArray(m.answers) ? m.answers : [];
    const colours = Array.isArray(m.colours) ? m.colours : [];
    answerButtons.forEach((button, i) => {
      button.querySelector('.text').textContent = answers[i] === undefined ? '' : String(answers[i]);
      // Each button in its bubble's colour on the big screen (by its place there, not its key).
      const colour = Number(colours[i]);
      button.dataset.colour = String(Number.isInteger(colour) && colour >= 0 && colour < kKeys ? colour : i);
    });
    text('q-number', `Question ${number}`);
    deadline = performance.now() + Math.max(0, Number(m.seconds) || 0) * 1000;
    sentKey = takenKey; // an answer not taken before a drop may be tapped again
    markAnswers(takenKey === 0);
    text('q-status', takenKey ? 'Your answer is in.' : '');
    show('question');
    clearInterval(tickTimer);
    tickTimer = setInterval(drawTime, kTick);
    drawTime();
  }
  function onTaken(m) {
    takenKey = Number(m.key) || sentKey;
    sentKey = takenKey;
    markAnswers(false);
    text('q-status', 'Your answer is in.');
  }
  function onClosed() {
    endQuestion();
    text('q-time', '0');
    text('q-status', takenKey ? 'Time is up. Your answer is in.' : 'Time is up.');
  }
  function onResult(m) {
    endQuestion();
    const verdict = $('r-verdict');
    verdict.textContent = m.right ? 'Right!' : 'Wrong';
    verdict.className = `verdict ${m.right ? 'right' : 'wrong'}`;
    text('r-answer', m.answer !== undefined ? `The answer: ${String(m.answer)}` : '');
    text('r-points', `+${Number(m.points) || 0} points`);
    text('r-total', `Total ${Number(m.total) || 0} · place ${Number(m.place) || '-'}`);
    const streak = Number(m.streak) || 0;
    text('r-streak', streak >= 2 ? `Streak: ${streak} right in a row` : '');
    show('result');
  }
  function onPodium(m) {
    endQuestion();
    const list = $('p-top');
    list.replaceChildren();
    for (const standing of Array.isArray(m.top) ? m.top : []) {
      const item = document.createElement('li');
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = String(standing && standing.name !== undefined ? standing.name : '');
      const total = document.createElement('span');
      total.className = 'total';
      total.textContent = `${Number(standing && standing.total) || 0}`;
      item.append(name, total);
      list.append(item);
    }
    text('p-you', `You: place ${Number(m.place) || '-'}, ${Number(m.total) || 0} points`);
    show('podium');
    gaveUp = true; // the class is over: the host goes, and there is nothing to come back to
  }

  // --- the question on the phone

  function markAnswers(enabled) {
    for (const button of answerButtons) {
      const key = Number(button.dataset.key);
      button.disabled = !enabled || button.querySelector('.text').textContent === '';
      button.classList.toggle('chosen', key === sentKey && sentKey !== 0);
      button.setAttribute('aria-pressed', String(key === sentKey));
    }
  }
  function drawTime() {
    const left = Math.max(0, Math.ceil((deadline - performance.now()) / 1000));
    text('q-time', `${left}`);
    if (left === 0) {
      clearInterval(tickTimer);
    }
  }
  function endQuestion() {
    clearInterval(tickTimer);
    for (const button of answerButtons) {
      button.disabled = true;
    }
  }
  function answer(key) {
    if ($('question').hidden || question === 0 || sentKey !== 0 || key < 1 || key > kKeys) {
      return;
    }
    const button = answerButtons[key - 1];
    if (button.querySelector('.text').textContent === '') {
      return;
    }
    if (!send({ type: 'answer', question, key })) {
      text('q-status', 'Not connected: tap again when the connection is back.');
      return;
    }
    sentKey = key;
    markAnswers(false);
    text('q-status', 'Sending…');
  }

  // --- the pupil's hands

  $('join').addEventListener('submit', (event) => {
    event.preventDefault();
    const room = $('room').value.trim();
    if (!/^[0-9]{4}$/.test(room)) {
      text('join-error', 'The room code is the four digits on the big screen.');
      return;
    }
    const checked = checkName($('name').value);
    if (checked.error) {
      text('join-error', checked.error);
      return;
    }
    text('join-error', '');
    $('join-go').disabled = true;
    gaveUp = false;
    joining = { type: 'join', room, name: checked.name };
    connect();
  });
  $('f-again').addEventListener('click', () => {
    gaveUp = false;
    if (socket) {
      socket.close();
    }
    $('join-go').disabled = false;
    if (saved) {
      $('room').value = saved.room;
      $('name').value = saved.name;
    }
    show('join');
  });
  for (const button of answerButtons) {
    button.addEventListener('click', () => answer(Number(button.dataset.key)));
  }
  document.addEventListener('keydown', (event) => {
    if (event.key >= '1' && event.key <= '5' && !event.repeat) {
      answer(Number(event.key));
    }
  });
  // Back from a locked screen or a Wi-Fi gap: try now rather than at the end of the backoff.
  const comeBack = () => {
    if (saved && !socket && !gaveUp) {
      retries = 0;
      rejoin();
    }
  };
  window.addEventListener('online', comeBack);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') {
      comeBack();
    }
  });

  if (saved) {
    $('room').value = saved.room;
    $('name').value = saved.name;
    for (const el of document.querySelectorAll('.me')) {
      el.textContent = saved.name;
    }
    linkStatus('Joining again…');
    show('lobby');
    rejoin();
  } else {
    show('join');
  }
})();
