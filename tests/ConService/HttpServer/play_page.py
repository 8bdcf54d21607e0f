#!/usr/bin/env python3
"""play_page.py CHROMIUM URL TITLE SEEK

Opens the library page at URL in headless Chromium, driven over the DevTools
protocol on a pipe, clicks the tile whose title is TITLE, waits until the
video can play through (readyState 4), seeks to SEEK seconds and waits until
it can play there. Prints one JSON object with what the page showed; exits 1
when the browser did not answer in time.
"""
import fcntl
import json
import os
import subprocess
import sys
import signal
import tempfile

TIMEOUT = 60

PAGE_SCRIPT = r"""
(async (title, seek) => {
  const until = async (test, what) => {
    for (let i = 0; i < 300; i++) {
      const value = test();
      if (value) return value;
      await new Promise((done) => setTimeout(done, 50));
    }
    throw new Error('timed out waiting for ' + what);
  };
  const tiles = await until(() => {
    const all = [...document.querySelectorAll('.grid button')];
    return all.length ? all : null;
  }, 'the tiles');
  const tile = tiles.find((t) => t.querySelector('.title').textContent === title);
  if (!tile) throw new Error('no tile titled ' + JSON.stringify(title));
  tile.click();
  const video = document.getElementById('video');
  await until(() => video.readyState === 4, 'readyState 4 (now ' + video.readyState + ')');
  const duration = video.duration;
  const seeked = new Promise((done) => video.addEventListener('seeked', done, { once: true }));
  video.currentTime = seek;
  await seeked;
  await until(() => video.readyState >= 3, 'data after the seek');
  return {
    readyState: video.readyState,
    currentTime: video.currentTime,
    duration: duration,
    error: video.error ? video.error.code : 0,
    titles: tiles.map((t) => t.querySelector('.title').textContent),
    facts: tiles.map((t) => t.querySelector('.facts').textContent),
    now: document.getElementById('now').textContent,
    headings: [...document.querySelectorAll('h2')].map((h) => h.textContent),
    injected: document.querySelectorAll('#injected, main script, main img:not([src^="/image/"])').length,
  };
})
"""


class Browser:
    def __init__(self, chromium):
        self.profile = tempfile.TemporaryDirectory()
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The browser reads commands on fd 3 and answers on fd 4. The ends are
        # moved out of the way first, as either may already be 3 or 4; the
        # copies above 9 close on exec.
        def setup():
            read_end = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD_CLOEXEC, 10)
            write_end = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD_CLOEXEC, 10)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)
        self.process = subprocess.Popen(
            [chromium, '--headless=new', '--no-sandbox', '--disable-gpu',
             '--remote-debugging-pipe', '--user-data-dir=' + self.profile.name,
             '--autoplay-policy=no-user-gesture-required', '--mute-audio',
             '--no-first-run', '--disable-extensions', 'about:blank'],
            preexec_fn=setup, pass_fds=(3, 4),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b''
        self.next_id = 0
        self.events = []

    def receive(self):
        while b'\0' not in self.buffer:
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                raise RuntimeError('the browser closed the pipe')
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(raw)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        while True:
            answer = self.receive()
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise RuntimeError(method + ': ' + json.dumps(answer['error']))
                return answer['result']
            if 'method' in answer:
                self.events.append(answer['method'])

    def wait_event(self, method):
        while method not in self.events:
            answer = self.receive()
            if 'method' in answer:
                self.events.append(answer['method'])

    def close(self):
        try:
            self.call('Browser.close')
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.profile.cleanup()


def main():
    chromium, url, title, seek = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    signal.alarm(TIMEOUT + 30)  # a browser that stops answering fails the test
    browser = Browser(chromium)
    try:
        target = browser.call('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = browser.call('Target.attachToTarget',
                               {'targetId': target, 'flatten': True})['sessionId']
        browser.call('Page.enable', session=session)
        browser.call('Page.navigate', {'url': url}, session=session)
        browser.wait_event('Page.loadEventFired')
        result = browser.call('Runtime.evaluate', {
            'expression': PAGE_SCRIPT + '(' + json.dumps(title) + ',' + json.dumps(seek) + ')',
            'awaitPromise': True, 'returnByValue': True, 'timeout': TIMEOUT * 1000,
        }, session=session)
        if 'exceptionDetails' in result:
            details = result['exceptionDetails']
            text = details.get('exception', {}).get('description') or details.get('text')
            print(json.dumps({'exception': text}))
            return 1
        print(json.dumps(result['result']['value'], ensure_ascii=False))
        return 0
    finally:
        browser.close()


if __name__ == '__main__':
    sys.exit(main())
