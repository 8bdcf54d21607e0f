'use strict';
// The library page: lists the published videos and plays one in the page's
// video element. Every text from the library goes in with textContent, never
// as markup.

function duration(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const pad = (n) => String(n).padStart(2, '0');
  return (h > 0 ? h + ':' + pad(m) : String(m)) + ':' + pad(s % 60);
}

function layout(item) {
  const screens = { flat: '', dome: '180°', sphere: '360°', fisheye: 'fisheye' };
  const stereo = { off: '', sbs: 'SBS', tb: 'TB' };
  const words = [screens[item.screenType] || '', stereo[item.stereoMode] || ''].filter(Boolean);
  return words.length ? 'VR ' + words.join(' ') : 'flat';
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function play(item, button) {
  const player = document.getElementById('player');
  const video = document.getElementById('video');
  document.querySelectorAll('.grid button.current').forEach((b) => b.classList.remove('current'));
  button.classList.add('current');
  player.hidden = false;
  document.getElementById('now').textContent =
    item.title + ' · ' + duration(item.seconds) + ' · ' + layout(item);
  video.src = item.video;
  video.play().catch(() => {});  // a browser that wants a gesture shows its controls instead
  player.scrollIntoView({ block: 'start' });
}

function tile(item) {
  const button = element('button');
  button.type = 'button';
  const picture = element('img');
  picture.alt = '';
  picture.loading = 'lazy';
  picture.src = item.thumbnail;
  picture.addEventListener('error', () => picture.replaceWith(element('span', 'blank')));
  button.append(picture, element('span', 'title', item.title));
  const size = item.width && item.height ? ' · ' + item.width + '×' + item.height : '';
  button.append(element('span', 'facts', duration(item.seconds) + ' · ' + layout(item) + size));
  button.addEventListener('click', () => play(item, button));
  const li = element('li');
  li.append(button);
  return li;
}

function render(library) {
  const main = document.getElementById('lists');
  main.replaceChildren();
  let shown = 0;
  for (const list of library.lists) {
    if (!list.items.length) continue;
    const grid = element('ul', 'grid');
    list.items.forEach((item) => grid.append(tile(item)));
    main.append(element('h2', '', list.name), grid);
    shown += list.items.length;
  }
  if (!shown) main.append(element('p', 'note', 'No videos are shared yet.'));
}

fetch('/play/library.json', { cache: 'no-store' })
  .then((response) => {
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.json();
  })
  .then(render)
  .catch((error) => {
    const main = document.getElementById('lists');
    main.replaceChildren(element('p', 'note', 'The library could not be read: ' + error.message));
  });
