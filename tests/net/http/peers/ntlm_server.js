// An HTTP server that demands NTLM and checks the client's answer against the password with
// the independent httpntlm implementation: it computes the LM and NT responses httpntlm would
// send for the same challenge and password and compares them byte for byte with the client's.
// Usage: node ntlm_server.js PORTS_FILE. Listens on a port of the system's choice and writes
// "port <number>" to PORTS_FILE once it does. User "alice", password "s3cret"; the challenge is
// fixed.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {ntlm} = require(path.join(__dirname, '..', '..', 'ntlm', 'ntlm_crosscheck', 'node_modules', 'httpntlm'));

const kPassword = 's3cret';
const kChallenge = Buffer.from('0123456789abcdef', 'hex');

function type2() {
  const target = Buffer.from('QUORVEL', 'utf16le');
  const header = Buffer.alloc(48);
  header.write('NTLMSSP\0', 0, 'latin1');
  header.writeUInt32LE(2, 8);
  header.writeUInt16LE(target.length, 12);
  header.writeUInt16LE(target.length, 14);
  header.writeUInt32LE(48, 16);
  header.writeUInt32LE(0x8201, 20);
  kChallenge.copy(header, 24);
  return Buffer.concat([header, target]);
}

function field(message, at) {
  const length = message.readUInt16LE(at);
  const offset = message.readUInt32LE(at + 4);
  return message.subarray(offset, offset + length);
}

function deny(res, challenge) {
  res.writeHead(401, {'WWW-Authenticate': challenge, 'Content-Length': 6});
  res.end('denied');
}

// The body of a POST comes back in the answer that accepts it; a negotiate message must come
// without one ("Content-Length: 0"), since the request is repeated with the body later.
function answer(req, res, posted) {
  const auth = req.headers['authorization'] || '';
  if (!auth.startsWith('NTLM ')) return deny(res, 'NTLM');
  const message = Buffer.from(auth.slice(5), 'base64');
  const type = message.length >= 12 ? message.readUInt32LE(8) : 0;
  if (type === 1) {
    if (req.method !== 'GET' && req.headers['content-length'] !== '0') {
      res.writeHead(400, {'Content-Length': 0});
      return res.end();
    }
    req.socket.ntlmNegotiated = true;
    return deny(res, 'NTLM ' + type2().toString('base64'));
  }
  if (type !== 3 || !req.socket.ntlmNegotiated) return deny(res, 'NTLM');
  const user = field(message, 36).toString('utf16le');
  const reference = Buffer.from(ntlm.createType3Message(
      ntlm.parseType2Message('NTLM ' + type2().toString('base64')),
      {username: user, password: kPassword, domain: '', workstation: 'X'}).slice(5), 'base64');
  const lmOk = field(message, 12).equals(field(reference, 12));
  const ntOk = field(message, 20).equals(field(reference, 20));
  if (user !== 'alice' || !lmOk || !ntOk) return deny(res, 'NTLM');
  let body = `NTLM accepted for ${user}`;
  if (req.method !== 'GET') body += `, ${req.method} ${posted.toString('latin1')}`;
  res.writeHead(200, {'Content-Length': Buffer.byteLength(body, 'latin1'),
                      'Content-Type': 'text/plain'});
  res.end(body, 'latin1');
}

const server = http.createServer((req, res) => {
  const pieces = [];
  req.on('data', (piece) => pieces.push(piece));
  req.on('end', () => answer(req, res, Buffer.concat(pieces)));
});
server.keepAliveTimeout = 10000;
server.listen(0, '127.0.0.1', () => {
  // Whole or not at all: whoever sees the file sees the port.
  const file = process.argv[2];
  fs.writeFileSync(file + '.new', `port ${server.address().port}\n`);
  fs.renameSync(file + '.new', file);
});
