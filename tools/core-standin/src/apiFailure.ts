// The failure a route or a store answers with, in the API's error envelope. It lives apart from the
// router so that stores can raise it without depending on the dispatch of requests.

/** A failure a route answers with, in the API's error envelope. */
export class ApiFailure extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: unknown = null,
  ) {
    super(message);
  }
}
