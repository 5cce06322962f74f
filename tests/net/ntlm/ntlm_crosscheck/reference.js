// Writes reference NTLM values computed by an independent implementation (the pinned
// httpntlm package) for the C++ cross-check test. Usage: node reference.js OUTPUT_FILE
//
// Output, one record a line, fields "key=value" (hex for bytes):
//   challenge name=... base64=... flags=... target_name=... challenge=... server_name=...
//             domain_name=...
//   password name=... password=... type2=... lm_hash=... nt_hash=... lm_response=...
//            nt_response=...
// target_name and challenge are what httpntlm's parser reads from the message; server_name and
// domain_name are the UTF-16LE bytes the message was built with (httpntlm does not split the
// target information); the responses are cut out of httpntlm's own type-3 message.
'use strict';
const fs = require('fs');

let ntlm;
try {
  ntlm = require('httpntlm').ntlm;
} catch (error) {
  console.error('httpntlm is not installed: run tests/net/ntlm/ntlm_crosscheck/setup.sh first');
  process.exit(1);
}
if (process.argv.length !== 3) {
  console.error('usage: node reference.js OUTPUT_FILE');
  process.exit(2);
}

const utf16 = (text) => Buffer.from(text, 'utf16le');

function avPair(type, value) {
  const header = Buffer.alloc(4);
  header.writeUInt16LE(type, 0);
  header.writeUInt16LE(value.length, 2);
  return Buffer.concat([header, value]);
}

// A challenge message laid out as servers send it: 48-byte header, target name, target info.
function type2(flags, challengeHex, targetName, entries) {
  const info = Buffer.concat(entries.map(([type, value]) => avPair(type, value)));
  const header = Buffer.alloc(48);
  header.write('NTLMSSP\0', 0, 'latin1');
  header.writeUInt32LE(2, 8);
  header.writeUInt16LE(targetName.length, 12);
  header.writeUInt16LE(targetName.length, 14);
  header.writeUInt32LE(48, 16);
  header.writeUInt32LE(flags, 20);
  Buffer.from(challengeHex, 'hex').copy(header, 24);
  header.writeUInt16LE(info.length, 40);
  header.writeUInt16LE(info.length, 42);
  header.writeUInt32LE(info.length ? 48 + targetName.length : 0, 44);
  return Buffer.concat([header, targetName, info]);
}

// 0x8201 (Unicode, NTLM, always sign) without extended session security or target
// information negotiated: httpntlm answers with plain NTLMv1 LM and NT responses.
const kFlags = 0x8201;
const challenges = [
  {name: 'nlmp_example', challenge: '0123456789abcdef', target: utf16('Domain'),
   entries: [[2, utf16('Domain')], [1, utf16('Server')], [0, Buffer.alloc(0)]],
   server: utf16('Server'), domain: utf16('Domain')},
  {name: 'no_target_info', challenge: 'ffeeddccbbaa9988', target: utf16('SERVER'), entries: [],
   server: Buffer.alloc(0), domain: Buffer.alloc(0)},
  {name: 'more_entries', challenge: '8877665544332211', target: utf16('EXAMPLE'),
   entries: [[3, utf16('host.example.com')], [1, utf16('FIRST')], [7, Buffer.alloc(8, 0x5a)],
             [2, utf16('EXAMPLE')], [1, utf16('HOST')], [4, utf16('example.com')]],
   server: utf16('HOST'), domain: utf16('EXAMPLE')},
  {name: 'japanese_names', challenge: '00ff00ff00ff00ff', target: utf16('表示サーバ'),
   entries: [[1, utf16('表示サーバ')], [2, utf16('ドメイン')], [0, Buffer.alloc(0)]],
   server: utf16('表示サーバ'), domain: utf16('ドメイン')},
];

// Passwords as the product's bytes (code page 932). The ones above 0x7F are chosen so that
// JavaScript's toUpperCase, which httpntlm applies for the LM hash, leaves them alone as the
// product's ASCII-only upper-casing does (0xB5, half-width "ｵ", is not such a byte: as Latin-1
// it is the micro sign, which JavaScript upper-cases to a Greek capital).
const passwords = [
  {name: 'empty', hex: ''},
  {name: 'nlmp_example', hex: Buffer.from('Password').toString('hex')},
  {name: 'short', hex: Buffer.from('abc').toString('hex')},
  {name: 'exactly_14', hex: Buffer.from('Fourteen-chars').toString('hex')},
  {name: 'longer_than_14', hex: Buffer.from('Fourteen-chars-and-more').toString('hex')},
  {name: 'mixed_case', hex: Buffer.from('MiXeD cAsE').toString('hex')},
  {name: 'lower_case', hex: Buffer.from('mixed case').toString('hex')},
  {name: 'punctuation', hex: Buffer.from('p@$$ w0rd!~{}').toString('hex')},
  {name: 'cp932_kanji', hex: '955c8ea6'},              // 表示
  {name: 'cp932_halfwidth_kana', hex: 'b1b2b3b4b6'},   // ｱｲｳｴｶ
  {name: 'cp932_mixed_long', hex: Buffer.from('pass').toString('hex') + '955c8ea6' +
                                   Buffer.from('WORD12345').toString('hex')},
];

// Cuts a security buffer's bytes out of a message.
function field(message, at) {
  const length = message.readUInt16LE(at);
  const offset = message.readUInt32LE(at + 4);
  return message.subarray(offset, offset + length);
}

const lines = [];
for (const c of challenges) {
  const message = type2(kFlags, c.challenge, c.target, c.entries);
  const parsed = ntlm.parseType2Message('NTLM ' + message.toString('base64'));
  lines.push(['challenge', `name=${c.name}`, `base64=${message.toString('base64')}`,
              `flags=${parsed.negotiateFlags.toString(16)}`,
              `target_name=${parsed.targetName.toString('hex')}`,
              `challenge=${parsed.serverChallenge.toString('hex')}`,
              `server_name=${c.server.toString('hex')}`,
              `domain_name=${c.domain.toString('hex')}`].join(' '));
  c.parsed = parsed;
}
for (const p of passwords) {
  const password = Buffer.from(p.hex, 'hex').toString('latin1');
  const lmHash = ntlm.create_LM_hashed_password(password).toString('hex');
  const ntHash = ntlm.create_NT_hashed_password(password).toString('hex');
  for (const c of challenges) {
    const type3 = ntlm.createType3Message(c.parsed, {
      username: 'user', password, domain: '', workstation: 'HOST'});
    const message = Buffer.from(type3.replace(/^NTLM /, ''), 'base64');
    lines.push(['password', `name=${p.name}`, `password=${p.hex}`, `type2=${c.name}`,
                `lm_hash=${lmHash}`, `nt_hash=${ntHash}`,
                `lm_response=${field(message, 12).toString('hex')}`,
                `nt_response=${field(message, 20).toString('hex')}`].join(' '));
  }
}
fs.writeFileSync(process.argv[2], lines.join('\n') + '\n');
