#!/usr/bin/env python3
"""validate_feed.py SCHEMA BASE

Reads BASE/deovr and every detail it links to, and validates each against the
feed schema. Also checks that every URL points at BASE. Prints the detail
URLs (one a line) on success; exits 1 with the first problem otherwise.
"""
import json
import sys
import urllib.request

import jsonschema


def fetch(url):
    with urllib.request.urlopen(url, timeout=20) as response:
        if response.headers.get_content_type() != 'application/json':
            raise ValueError(url + ': Content-Type ' + response.headers.get('Content-Type', ''))
        return json.load(response)


def main():
    schema_path, base = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding='utf-8') as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)

    def check(document, definition):
        validator = jsonschema.Draft202012Validator(
            dict(schema, **{'$ref': '#/$defs/' + definition}))
        validator.validate(document)

    def local(url):
        if not url.startswith(base + '/'):
            raise ValueError('URL off the service address: ' + url)

    library = fetch(base + '/deovr')
    check(library, 'library')
    for group in library['scenes']:
        for item in group['list']:
            local(item['thumbnailUrl'])
            local(item['video_url'])
            detail = fetch(item['video_url'])
            check(detail, 'video')
            if detail['title'] != item['title'] or detail['videoLength'] != item['videoLength']:
                raise ValueError('detail disagrees with the listing: ' + item['video_url'])
            for encoding in detail['encodings']:
                for source in encoding['videoSources']:
                    local(source['url'])
                    print(source['url'])
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except (jsonschema.ValidationError, ValueError, OSError) as error:
        print('feed invalid: ' + str(error).splitlines()[0], file=sys.stderr)
        sys.exit(1)
